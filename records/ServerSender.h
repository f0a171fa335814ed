#pragma once
// Sends runs to the line's server on a thread of its own. A server that is slow, that takes the
// connection and says nothing, or that is cut off in the middle of a transaction holds only that
// thread: the station's own thread (the link, its timers, the key path, the windows) goes on.
//
// A thread blocked inside the server's library fires no timer of its own, and a Qt SQL connection
// is closed only by its own thread: so a watchdog on the owner's thread shuts the connection's
// socket down when a send has made no progress for silenceMs, which ends the wait with an error,
// and leaves the thread behind (sending goes on with a new one) if even that does not end it.
#include "outcome/Run.h"
#include "records/RecordStore.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QTimer;

struct TServerLimits {
    // Set on the server's session: a statement or a transaction left open on the server ends
    // there even when the bench never comes back.
    int statementTimeoutMs = 20000;
    int idleInTransactionMs = 20000;
    // No progress for this long (no run stored, nothing read): the connection is cut.
    int silenceMs = 30000;
};

// How many runs a bench's outbox holds. The station adds the runs it saves, the sender takes off
// the runs that leave it, so that nobody reads the whole outbox to know.
using TOutboxCount = std::shared_ptr<std::atomic<int>>;

class TServerSender {
  public:
    using Done = std::function<void(const TServerReply&)>;

    TServerSender();
    // Waits a moment for a send on its way. One the server still holds is left to end by itself
    // and its reply is dropped: its runs stay in the bench's outbox and go again next time, where
    // the run id keeps the server from storing one twice.
    ~TServerSender();
    TServerSender(const TServerSender&) = delete;
    TServerSender& operator=(const TServerSender&) = delete;

    void SetLimits(const TServerLimits& changed) { limits = changed; }
    const TServerLimits& Limits() const { return limits; }

    // Opens the server at address (the settings' text) and stores the runs there in order, each
    // in its own transaction (StoreOnServer). done runs later on the thread that made this object,
    // from its event loop. One send at a time: false while busy.
    bool Send(const QString& address, std::vector<TRun> runs, Done done);
    // Sends the outbox of the bench's file at benchPath, read on the sender's thread in batches,
    // oldest first, until it holds only held runs or the server stops taking them. Confirmed runs
    // leave the outbox and outboxRuns as they go; refused ones are marked. The reply says how
    // many went and lists the held runs.
    bool SendOutbox(const QString& address, const QString& benchPath, TOutboxCount outboxRuns, Done done);
    bool Busy() const { return busy; }

  private:
    struct TWorker;
    using TJob = std::function<TServerReply(TWorker&)>;
    bool Start(TJob job, Done done);
    void Finished(int serial, TServerReply reply);
    void Watch();
    std::shared_ptr<TWorker> NewWorker();
    void LetGo(const std::shared_ptr<TWorker>& old);

    TServerLimits limits;
    std::shared_ptr<TWorker> worker;
    QObject* replies; // lives in the thread that made this object
    QTimer* watchdog; // a child of replies
    Done current;     // of the send on its way
    int serial = 0;   // of the send on its way: a reply of an earlier one is dropped
    bool busy = false;
    bool cut = false; // the watchdog cut the current send's connection
};
