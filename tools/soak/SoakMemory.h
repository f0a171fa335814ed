#pragma once
// The soak's process taken apart, for a long run that must show what grows: the station runs in
// this process beside the soak's own ledgers, so resident memory and the allocator's bytes in use
// are told apart from what the ledgers hold and from the station's trace log, whose text ring is
// allocated and written once, whole, when the station makes it.
#include <cstddef>
#include <cstdint>

class TStationJig;

struct MemoryFigures {
    uint64_t residentKiB = 0;
    uint64_t heapInUseKiB = 0; // the allocator's bytes in use, its own chunks and mapped ones
    uint64_t ledgerKiB = 0;    // the soak's two ledgers
    uint64_t ledgerRecords = 0;
    uint64_t traceLinesKept = 0;
    uint64_t traceLinesTraced = 0;
    uint64_t traceTextKiB = 0;        // the trace log's text ring: resident whole from the start
    uint64_t traceTextWrittenKiB = 0; // of it, written with trace lines at least once
    uint64_t monitorRows = 0;         // lines in the monitor's list

    // Resident memory less the ledgers and the trace log's text ring: the station itself, Qt and
    // the allocator's slack.
    int64_t RestKiB() const {
        return static_cast<int64_t>(residentKiB) - static_cast<int64_t>(ledgerKiB + traceTextKiB);
    }
};

// traceBytes: the bytes of every trace line the station has traced since the jig was made (each
// as long as the log keeps it); ledgerBytes and ledgerRecords: what the ledgers say they hold.
MemoryFigures TakeMemoryFigures(TStationJig& jig, uint64_t traceBytes, size_t ledgerBytes,
                                size_t ledgerRecords);
