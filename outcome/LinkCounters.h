#pragma once
// The counters of the link and the message layer as they stand, by name: resets, set-ups the
// unit started again, credit stalls, transfers lost, messages refused and frames dropped by
// reason. A run records how much each grew while it lasted.
#include "outcome/Run.h"

#include <vector>

struct TStackJig;

std::vector<TRunCounter> LinkCountersNow(const TStackJig& jig);
