#include "records/ServerSender.h"

#include "records/RecordConnection.h"
#include "records/RetestPolicy.h"
#include "records/StationStatus.h"
#include "records/UnitRecords.h"
#include "records/WorkerThread.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>

#include <sys/socket.h>

namespace {
// Long enough for a send that is nearly done; short enough that closing the station never
// waits on a server that says nothing.
constexpr int FinishWaitMs = 1000;
// Runs read from the outbox and sent at a time: a large outbox is never read whole.
constexpr int BatchRuns = 50;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString StoppedAnswering(int silenceMs) {
    return QStringLiteral(
               "The line's server stopped answering in the middle of a send (nothing for %1 s): the "
               "connection was cut, and the runs wait in the outbox to go again later.")
        .arg(silenceMs / 1000.0, 0, 'g', 3);
}
} // namespace

// One sending thread and what it shares with the owner's thread.
struct TServerSender::TWorker {
    QThread* thread = nullptr;
    QObject* object = nullptr; // lives in thread
    std::mutex mutex;
    QObject* replies = nullptr; // where replies go; cleared when the owner lets this worker go
    int socket = -1;            // of the server's connection while it is open
    std::atomic<qint64> lastProgress{0};
    std::atomic<bool> abandoned{false}; // let go: the outbox is left to the next worker

    void Progress() { lastProgress = NowMs(); }
    // Ends the thread's wait on the server: whatever libpq waits for on the socket fails.
    bool Cut() {
        std::lock_guard<std::mutex> lock(mutex);
        return socket >= 0 && ::shutdown(socket, SHUT_RDWR) == 0;
    }
};

namespace {
// The line's server opened for sending, its socket known to the worker while it is open.
template <class Worker>
bool OpenLine(Worker& worker, const QString& text, const TServerLimits& limits, TRecordConnection& server,
              QString* error) {
    TServerAddress address;
    if (!ParseServerAddress(text, &address, error)) return false;
    server.WatchSocket([&worker](int socket) {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.socket = socket;
    });
    TServerSession session;
    session.statementTimeoutMs = limits.statementTimeoutMs;
    session.idleInTransactionMs = limits.idleInTransactionMs;
    return server.OpenServer(address, error, session);
}

template <class Worker>
TServerReply StoreRuns(Worker& worker, const QString& text, const TServerLimits& limits,
                       const std::vector<TRun>& runs) {
    TRecordConnection server;
    TServerReply reply;
    if (OpenLine(worker, text, limits, server, &reply.result.error))
        reply = StoreOnServer(server.Db(), runs, [&worker] { worker.Progress(); });
    else
        reply.result.pending = static_cast<int>(runs.size());
    return reply;
}

template <class Worker>
TServerReply StoreOutbox(Worker& worker, const QString& text, const TServerLimits& limits,
                         const QString& benchPath, const TOutboxCount& count) {
    TServerReply reply;
    TRecordConnection server;
    TRecordConnection bench;
    // The server first: while it is down, the bench's file is not read at all.
    if (OpenLine(worker, text, limits, server, &reply.result.error) &&
        bench.OpenBenchFile(benchPath, &reply.result.error)) {
        worker.Progress();
        TOutboxCursor cursor;
        while (!worker.abandoned) {
            QString error;
            const std::optional<std::vector<TRun>> batch =
                PendingRunBatch(bench.Db(), BatchRuns, &cursor, &error);
            worker.Progress();
            if (!batch) {
                reply.result.error = error;
                break;
            }
            if (batch->empty()) break;
            const TServerReply part = StoreOnServer(server.Db(), *batch, [&worker] { worker.Progress(); });
            int taken = 0;
            const QString notTaken = TakeConfirmed(bench.Db(), part, &taken);
            count->fetch_sub(taken);
            reply.result.sent += part.result.sent;
            reply.result.duplicate += part.result.duplicate;
            reply.result.refused += part.result.refused;
            reply.refused.insert(reply.refused.end(), part.refused.begin(), part.refused.end());
            reply.result.error = !part.result.error.isEmpty() ? part.result.error : notTaken;
            if (!reply.result.error.isEmpty()) break;
        }
        // Repairs and scraps after the runs they mend; the line's policy and reference units come
        // back at every contact, for when the server is away.
        if (reply.result.error.isEmpty() && !worker.abandoned) {
            const TRecordsSent records = SendRecordOutbox(bench.Db(), server.Db());
            worker.Progress();
            reply.recordsSent = records.sent + records.duplicate;
            reply.result.error = records.error;
            if (records.error.isEmpty() && RecordSchemaVersionOf(server.Db()) >= TraceabilitySchemaVersion)
                CopyLineSettings(server.Db(), bench.Db());
        }
        if (reply.result.sent + reply.recordsSent > 0) NotifyLine(server.Db(), QStringLiteral("runs"));
        reply.recordsWaiting = RecordOutboxWaiting(bench.Db());
        reply.outboxRefused = RefusedOutboxRuns(bench.Db());
        reply.outboxKnown = true;
    }
    reply.result.pending = count->load();
    return reply;
}
} // namespace

TServerSender::TServerSender() : replies(new QObject()), watchdog(new QTimer(replies)) {
    QObject::connect(watchdog, &QTimer::timeout, replies, [this] { Watch(); });
    worker = NewWorker();
}

std::shared_ptr<TServerSender::TWorker> TServerSender::NewWorker() {
    auto made = std::make_shared<TWorker>();
    made->object = new QObject();
    made->replies = replies;
    made->thread = StartWorkerThread(QStringLiteral("velmar-records-sender"), made->object);
    return made;
}

void TServerSender::LetGo(const std::shared_ptr<TWorker>& old) {
    {
        std::lock_guard<std::mutex> lock(old->mutex);
        old->replies = nullptr;
    }
    old->abandoned = true;
    // Its thread ends once the server answers or the connection's time runs out.
    LetWorkerThreadGo(old->thread);
}

TServerSender::~TServerSender() {
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->replies = nullptr;
    }
    worker->abandoned = true;
    // Replies already posted to it are dropped with it.
    delete replies;
    EndWorkerThread(worker->thread, FinishWaitMs);
}

bool TServerSender::Start(TJob job, Done done) {
    if (busy) return false;
    busy = true;
    cut = false;
    current = std::move(done);
    const int mine = ++serial;
    std::shared_ptr<TWorker> on = worker;
    on->Progress();
    QMetaObject::invokeMethod(
        on->object,
        [this, on, mine, job = std::move(job)]() {
            TServerReply reply = job(*on);
            // Shown in the status line and the Records dialog: never with a password, whatever
            // repeats it.
            reply.result.error = WithoutPasswords(reply.result.error);
            std::lock_guard<std::mutex> lock(on->mutex);
            if (on->replies)
                QMetaObject::invokeMethod(
                    on->replies, [this, mine, reply] { Finished(mine, reply); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    watchdog->start(std::clamp(limits.silenceMs / 4, 20, 1000));
    return true;
}

void TServerSender::Finished(int of, TServerReply reply) {
    if (of != serial || !busy) return;
    busy = false;
    watchdog->stop();
    if (cut && (!reply.result.error.isEmpty() || reply.result.pending < 0))
        reply.result.error = StoppedAnswering(limits.silenceMs);
    Done done = std::move(current);
    current = {};
    done(reply);
}

void TServerSender::Watch() {
    if (!busy) return watchdog->stop();
    const qint64 silent = NowMs() - worker->lastProgress;
    if (silent < limits.silenceMs) return;
    if (!cut) cut = worker->Cut();
    if (silent < 2 * static_cast<qint64>(limits.silenceMs)) return;
    // Not even a cut socket ended the wait (or there was none to cut): the thread is left to the
    // server, and the next send has a thread of its own.
    std::shared_ptr<TWorker> old = worker;
    worker = NewWorker();
    LetGo(old);
    TServerReply reply;
    reply.result.pending = -1;
    cut = true;
    Finished(serial, reply);
}

bool TServerSender::Send(const QString& address, std::vector<TRun> runs, Done done) {
    const TServerLimits now = limits;
    return Start(
        [address, now, runs = std::move(runs)](TWorker& on) { return StoreRuns(on, address, now, runs); },
        std::move(done));
}

bool TServerSender::SendOutbox(const QString& address, const QString& benchPath, TOutboxCount outboxRuns,
                               Done done) {
    const TServerLimits now = limits;
    return Start([address, now, benchPath,
                  outboxRuns](TWorker& on) { return StoreOutbox(on, address, now, benchPath, outboxRuns); },
                 std::move(done));
}
