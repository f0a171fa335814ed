#pragma once
// The link's counters as they stand, by name: full resets and frames dropped by reason. A run
// records how much each grew while it lasted.
#include "outcome/Run.h"

#include <vector>

struct TLinkJig;

std::vector<TRunCounter> LinkCountersNow(const TLinkJig& jig);
