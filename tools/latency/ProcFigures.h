#pragma once
// What the kernel tells of a process: processor time, resident memory and wake-ups.
#include <sys/types.h>

#include <cstdint>

struct ProcFigures {
    double cpuSeconds = 0;        // user and system time
    long rssKiB = 0;              // resident now
    long peakRssKiB = 0;          // highest resident so far
    long voluntarySwitches = 0;   // times it went to sleep: a measure of wake-ups
    long involuntarySwitches = 0; // times it was preempted
};

// From /proc/<pid>/stat and /proc/<pid>/status; false when the process is gone.
bool ReadProcFigures(pid_t pid, ProcFigures& out);
