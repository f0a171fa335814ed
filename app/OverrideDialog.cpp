#include "app/OverrideDialog.h"
