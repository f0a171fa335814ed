#include "app/RepairEntry.h"
