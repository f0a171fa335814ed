#pragma once
// Runs in a records database: stored whole in one transaction or not at all, keyed by the run
// id so that the same run stored twice is one row, read back whole; and the bench's outbox of
// runs that the line's server has not confirmed.
#include "outcome/Run.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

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

// Stores one run on the server in its own transaction and counts it in result (sent, or
// duplicate when the server had it); false, with the reason in result->error, when it did not.
bool SendRunToServer(QSqlDatabase& server, const TRun& run, TForwardResult* result,
                     const std::function<void()>& beforeCommit = {});

// Takes a run the server has committed out of the bench's outbox.
bool TakeFromOutbox(QSqlDatabase& bench, const QString& runId, QString* error);

// Sends every run of the bench's outbox to the server, each in its own transaction, and takes
// it out of the outbox only once the server has committed it.
TForwardResult ForwardPending(QSqlDatabase& bench, QSqlDatabase& server,
                              const std::function<void()>& beforeCommit = {});
