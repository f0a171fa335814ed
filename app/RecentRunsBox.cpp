#include "app/RecentRunsBox.h"
