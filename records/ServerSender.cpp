#include "records/ServerSender.h"

#include "records/RecordConnection.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <mutex>

namespace {
// Long enough for a send that is nearly done; short enough that closing the station never
// waits on a server that says nothing.
constexpr int FinishWaitMs = 1000;

TServerReply OpenAndStore(const QString& text, const std::vector<TRun>& runs) {
    TServerAddress address;
    TRecordConnection server;
    TServerReply reply;
    if (ParseServerAddress(text, &address, &reply.result.error) &&
        server.OpenServer(address, &reply.result.error))
        reply = StoreOnServer(server.Db(), runs);
    else
        reply.result.pending = static_cast<int>(runs.size());
    // Shown in the status line and the Records dialog: never with a password, whatever repeats it.
    reply.result.error = WithoutPasswords(reply.result.error);
    return reply;
}
} // namespace

// What the sending thread shares with the owner: where replies go, cleared when the owner goes.
struct TServerSender::TShared {
    std::mutex mutex;
    QObject* replies = nullptr;
};

TServerSender::TServerSender()
    : shared(std::make_shared<TShared>()), thread(new QThread()), worker(new QObject()),
      replies(new QObject()) {
    thread->setObjectName(QStringLiteral("velmar-records-sender"));
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    shared->replies = replies;
    thread->start();
}

TServerSender::~TServerSender() {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->replies = nullptr;
    }
    // Replies already posted to it are dropped with it.
    delete replies;
    thread->quit();
    if (thread->wait(QDeadlineTimer(FinishWaitMs))) {
        delete thread;
        return;
    }
    // Still held by the server: the thread ends once the server answers or the connection's
    // time runs out, and is deleted then (or ends with the program).
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

bool TServerSender::Send(const QString& address, std::vector<TRun> runs, Done done) {
    if (busy) return false;
    busy = true;
    // Runs on the replies object, which goes before this object does: never after it.
    auto finish = [this, done = std::move(done)](const TServerReply& reply) {
        busy = false;
        done(reply);
    };
    std::shared_ptr<TShared> state = shared;
    QMetaObject::invokeMethod(
        worker,
        [state, address, runs = std::move(runs), finish = std::move(finish)]() {
            const TServerReply reply = OpenAndStore(address, runs);
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->replies)
                QMetaObject::invokeMethod(
                    state->replies, [finish, reply] { finish(reply); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}
