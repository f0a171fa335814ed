#include "records/UnitYield.h"
