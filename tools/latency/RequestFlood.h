#pragma once
// A far end that floods the station with link requests and never reads what it answers: the
// station's output has nowhere to go. What it does with it shows in its resident memory.
#include "ProcFigures.h"

#include <sys/types.h>

#include <cstdint>

struct FloodFigures {
    uint64_t requestsWritten = 0;
    ProcFigures before, after;
};

// Writes link requests to master (the far end of the station's COM1) for the given seconds,
// never reading it, and reads the station's figures before and after.
bool FloodWithoutReading(pid_t station, int master, int seconds, FloodFigures& out);
