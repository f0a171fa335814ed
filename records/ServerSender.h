#pragma once
// Sends runs to the line's server on a thread of its own. A server that is slow, that takes the
// connection and says nothing, or that is cut off in the middle of a transaction holds only that
// thread: the station's own thread (the link, its timers, the key path, the windows) goes on.
#include "outcome/Run.h"
#include "records/RecordStore.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThread;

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

    // Opens the server at address (the settings' text) and stores the runs there in order, each
    // in its own transaction, stopping at the first it does not take. done runs later on the
    // thread that made this object, from its event loop. One send at a time: false while busy.
    bool Send(const QString& address, std::vector<TRun> runs, Done done);
    bool Busy() const { return busy; }

  private:
    struct TShared;
    std::shared_ptr<TShared> shared;
    QThread* thread;
    QObject* worker;  // lives in thread
    QObject* replies; // lives in the thread that made this object
    bool busy = false;
};
