#pragma once
// Small helpers of the link: restarting a link timer and comparing byte runs.
#include <cstdint>

struct TLinkJig;

// Timer 0 (link request), 1 (retry) or 2 (supervision): disable, set the interval, enable, so
// the time already elapsed is discarded. Interval 0 leaves the timer stopped; any other index
// does nothing.
void RestartLinkTimer(TLinkJig& jig, int index, uint32_t intervalMs);

// 0 when the first n bytes of a and b are equal (also for n <= 0), 1 at the first difference.
int CompareBytes(const uint8_t* a, const uint8_t* b, int n);
