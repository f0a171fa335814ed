/*
 * Takes one snapshot of the process's memory from the system's resident size, the allocator's
 * counters, the caller's ledger totals and the monitor's trace log.
 */
#include "SoakMemory.h"

#include "SoakStation.h"
#include "app/StationJig.h"
#include "monitor/MON_Form.h"
#include "monitor/TraceListModel.h"
#include "monitor/TraceLog.h"

#include <malloc.h>

MemoryFigures TakeMemoryFigures(TStationJig& jig, uint64_t traceBytes, size_t ledgerBytes,
                                size_t ledgerRecords) {
    MemoryFigures m;
    m.residentKiB = SoakStation::ResidentKiB();
    const struct mallinfo2 heap = ::mallinfo2();
    m.heapInUseKiB = (heap.uordblks + heap.hblkhd) / 1024;
    m.ledgerKiB = ledgerBytes / 1024;
    m.ledgerRecords = ledgerRecords;
    // Without a monitor the trace and row figures keep their zero defaults.
    if (TMON_Form_Monitor* monitor = jig.MON_Form_Monitor) {
        const TraceLog& log = monitor->TraceLogLines();
        m.traceLinesKept = static_cast<uint64_t>(log.Count());
        m.traceLinesTraced = log.Appended();
        // The text ring is resident whole from the start; lines fill it from its start on, round
        // and round.
        const uint64_t ringBytes = static_cast<uint64_t>(log.Capacity()) * TraceLog::TextBytesPerLine;
        m.traceTextKiB = ringBytes / 1024;
        // Capped because later lines overwrite earlier ones: 3072 bytes traced into a 2048-byte
        // ring count as 2 KiB.
        m.traceTextWrittenKiB = (traceBytes < ringBytes ? traceBytes : ringBytes) / 1024;
        m.monitorRows = static_cast<uint64_t>(monitor->TraceLines()->rowCount());
    }
    return m;
}
