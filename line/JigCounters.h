#pragma once
// The jigs' link counters per station and day (run_counters): full link resets, lost transfers
// and every frame dropped by reason, added up over the runs, and the frames received where the
// runs count them (runs saved before stations counted frames hold no frames_received). No call
// of the records library adds counters up, so the view does it here.
#include "records/RecordQueries.h"

#include <QSqlDatabase>
#include <QString>

#include <map>
#include <optional>
#include <vector>

constexpr const char* FramesReceivedCounter = "frames_received";

struct TJigDay {
    QString station;
    QString day;
    int runs = 0;
    int runsWithFrames = 0; // runs that counted their frames
    qint64 framesReceived = 0;
    std::map<QString, qint64> counts;           // by counter, over every run
    std::map<QString, qint64> countsWithFrames; // by counter, over the runs that counted frames
};

// full_link_resets, transfers_lost and every dropped_* counter found, in that order; per station
// and day in the order of their bytes; filter's days and station choose the runs.
struct TJigCounters {
    std::vector<QString> names;
    std::vector<TJigDay> days;
};
std::optional<TJigCounters> JigCountersOf(QSqlDatabase& db, const TRunFilter& filter, QString* error);
