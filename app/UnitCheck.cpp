#include "app/UnitCheck.h"
