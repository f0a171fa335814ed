#pragma once
// The bench's latest runs for the Records dialog, newest first, with where each run stands with
// the line's server and the repairs recorded against it: one query over the bench's own file.
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

struct TRecentRun {
    QString runId;
    QString serialNumber;
    QString model;
    QString verdict; // "PASS", "FAIL", "INCOMPLETE"
    QString started; // the bench's clock at the start, "2026-12-22 08:15:02"
    // "waiting for the line's server", "held back: REASON", "on the line's server" or "this bench
    // only".
    QString lineStatus;
    QString repair; // the latest repair recorded against the run, "R12 by mira"; empty for none
    int repairs = 0;
};

constexpr int RecentRunsShown = 200;

// At most limit runs of db whose serial number starts with serialPrefix (ASCII letters matched
// case-blind; every run when it is empty), newest first. lineHasServer: whether the records
// settings name a server, so that a run no longer in the outbox is on it.
std::optional<std::vector<TRecentRun>> RecentRuns(QSqlDatabase& db, const QString& serialPrefix,
                                                  bool lineHasServer, QString* error,
                                                  int limit = RecentRunsShown);
