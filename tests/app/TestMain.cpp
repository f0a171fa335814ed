// main() of the Qt test binaries: the offscreen platform, set before the application object, so
// that the tests (and listing them at build time) need no display.
#include "platform/VelmarApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    VelmarApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
