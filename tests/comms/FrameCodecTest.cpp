#include "StackFixture.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { StackFixture f; }
