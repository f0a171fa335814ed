#pragma once
// Runs in a records database: stored whole in one transaction or not at all, keyed by the run
// id so that the same run stored twice is one row, read back whole; and the bench's outbox of
// runs that the line's server has not confirmed.
#include "outcome/Run.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class StoreOutcome { Stored, AlreadyStored, Failed };

// Stores run with its steps and counters. With queueForServer the run also goes into the
// outbox in the same transaction. beforeCommit, when given, runs just before the commit (tests
// stop the server there).
StoreOutcome StoreRun(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                      const std::function<void()>& beforeCommit = {});

std::optional<TRun> LoadRun(QSqlDatabase& db, const QString& runId, QString* error);

// Runs in the outbox, oldest first.
QStringList PendingRunIds(QSqlDatabase& db);

struct TForwardResult {
    int sent = 0;      // stored on the server now
    int duplicate = 0; // the server had them already (an earlier confirmation was lost)
    int pending = 0;   // left in the outbox
    QString error;     // why forwarding stopped; empty when the outbox is empty
};

struct TServerReply {
    QStringList confirmed; // the runs the server has committed now or had already, in order
    TForwardResult result; // sent and duplicate counted; error says why sending stopped
};

// Sending the outbox goes in three steps, so that the one in the middle can run on a thread of
// its own with its own connection while the bench's file stays with the station:
// the runs of the bench's outbox, oldest first, read whole;
std::optional<std::vector<TRun>> PendingRuns(QSqlDatabase& bench, QString* error);
// stored on the server in order, each in its own transaction, stopping at the first it does not
// take (beforeCommit, when given, runs just before each commit);
TServerReply StoreOnServer(QSqlDatabase& server, const std::vector<TRun>& runs,
                           const std::function<void()>& beforeCommit = {});
// and the confirmed ones taken out of the outbox. Empty, or why one could not be taken out (the
// server has it: sending it again stores nothing twice).
QString TakeConfirmed(QSqlDatabase& bench, const TServerReply& reply);
