#include "records/RecentRuns.h"
