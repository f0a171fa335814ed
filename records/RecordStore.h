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

// Why no database can keep the run as it is (a NUL in one of its texts, which PostgreSQL's text
// cannot hold and which makes the server refuse the statement), naming the field; empty when
// every database can.
QString RunTextProblem(const TRun& run);

// Stores run with its steps and counters. With queueForServer the run also goes into the
// outbox in the same transaction. beforeCommit, when given, runs just before the commit (tests
// stop the server there). A run with a RunTextProblem is refused before anything is written.
StoreOutcome StoreRun(QSqlDatabase& db, const TRun& run, bool queueForServer, QString* error,
                      const std::function<void()>& beforeCommit = {});

std::optional<TRun> LoadRun(QSqlDatabase& db, const QString& runId, QString* error);

// Runs in the outbox, oldest first.
QStringList PendingRunIds(QSqlDatabase& db);
// How many runs the outbox holds, held ones too.
int OutboxSize(QSqlDatabase& db);

// A run the line's server has refused for what it holds is tried this often, a try each time the
// outbox is sent; then it is held back in the outbox, marked with the reason, and no longer sent.
constexpr int MaxServerTries = 3;

struct TForwardResult {
    int sent = 0;      // stored on the server now
    int duplicate = 0; // the server had them already (an earlier confirmation was lost)
    int refused = 0;   // refused for what they hold; left in the outbox, marked
    int pending = 0;   // left in the outbox
    QString error;     // why forwarding stopped; empty when the outbox is empty
};

struct TRunRefused {
    QString runId;
    QString reason; // the server's words, or why no database keeps the run
};

// A run of the outbox, with how often the server has refused it and why (the last time).
struct TOutboxRun {
    QString runId;
    QString serialNumber;
    QString queued; // UTC, when it went into the outbox
    int tries = 0;
    QString refused; // empty while the server has refused it never
    bool Held() const { return tries >= MaxServerTries; }
};

struct TServerReply {
    QStringList confirmed;                 // the runs the server has committed now or had already, in order
    std::vector<TRunRefused> refused;      // refused for what they hold; the runs after them went on
    TForwardResult result;                 // sent and duplicate counted; error says why sending stopped
    bool outboxKnown = false;              // outboxRefused is known: a send of the outbox read it
    std::vector<TOutboxRun> outboxRefused; // the outbox's runs the server has refused, after the send
    // The bench's repairs and scraps, sent after its runs: how many went, and how many still wait
    // (-1: not known, the send did not get to them).
    int recordsSent = 0;
    int recordsWaiting = -1;
};

// Sending the outbox goes in three steps, each on the sender's thread with connections of its
// own (TServerSender::SendOutbox), batch by batch (PendingRunBatch below):
// the runs of the bench's outbox, oldest first, read whole (held ones too: tests read all);
std::optional<std::vector<TRun>> PendingRuns(QSqlDatabase& bench, QString* error);
// stored on the server in order, each in its own transaction; a run the server refuses for what
// it holds (a value it cannot take, SQLSTATE classes 22 and 23, a value that broke the statement,
// a value over a limit) is noted in refused and the others go on; the first failure of any other
// kind (the connection, a privilege, a timeout) stops it (beforeCommit, when given, runs just
// before each commit);
TServerReply StoreOnServer(QSqlDatabase& server, const std::vector<TRun>& runs,
                           const std::function<void()>& beforeCommit = {});
// and the confirmed ones taken out of the outbox, the refused ones marked with a try and the
// reason, in one transaction. Empty, or why the outbox could not be changed (the server has the
// confirmed runs: sending them again stores nothing twice). taken, when given, is how many rows
// left the outbox.
QString TakeConfirmed(QSqlDatabase& bench, const TServerReply& reply, int* taken = nullptr);

// Where a sending of the outbox has got to: the batches follow the outbox's order.
struct TOutboxCursor {
    QString queued;
    QString runId;
};
// The next runs of the outbox after cursor, at most limit, held ones left out; cursor moves past
// them. Read whole, as PendingRuns reads them.
std::optional<std::vector<TRun>> PendingRunBatch(QSqlDatabase& bench, int limit, TOutboxCursor* cursor,
                                                 QString* error);
// The runs of the outbox that the server has refused at least once, oldest first (held ones
// among them); every run of the outbox with everything.
std::vector<TOutboxRun> RefusedOutboxRuns(QSqlDatabase& bench);
std::optional<std::vector<TOutboxRun>> OutboxRuns(QSqlDatabase& bench, QString* error);
