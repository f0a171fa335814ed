/*
 * Pushes the line's state to the connected browsers. The poll timer, a new client and outside
 * callers all go through Refresh, which queues a single Push on the event loop. Push computes the
 * answer, compares it with the previous one and sends it to the clients only when it differs.
 * Accept turns away sockets with another path or origin and keeps the others in clients until they
 * disconnect.
 */
#include "line/LiveChannel.h"

#include <QAbstractHttpServer>
#include <QJsonDocument>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

namespace {
constexpr const char* LivePath = "/live";

// A browser names the page's origin: only the view's own pages may listen (another site's page
// in the same browser may not). A client that is no browser names none.
bool SameOrigin(const QWebSocket& socket) {
    const QString origin = socket.origin();
    if (origin.isEmpty()) return true;
    const QByteArray host = socket.request().rawHeader(QByteArrayLiteral("Host"));
    return !host.isEmpty() && origin == QStringLiteral("http://") + QString::fromLatin1(host);
}
} // namespace

TLiveChannel::TLiveChannel(QAbstractHttpServer& server, TLineSource& source, std::function<TNowContext()> now,
                           std::function<void()> check)
    : source(source), now(std::move(now)), check(std::move(check)) {
    QObject::connect(&server, &QAbstractHttpServer::newWebSocketConnection, this,
                     [this, &server] { Accept(server); });
    poll.setInterval(source.OnServer() ? ServerPollMs : FilePollMs);
    QObject::connect(&poll, &QTimer::timeout, this, [this] {
        if (this->check) this->check();
        Refresh();
    });
    poll.start();
}

TLiveChannel::~TLiveChannel() = default;

void TLiveChannel::Accept(QAbstractHttpServer& server) {
    while (server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = server.nextPendingWebSocketConnection();
        if (!socket) continue;
        if (socket->requestUrl().path() != QLatin1String(LivePath) || !SameOrigin(*socket)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("not this view's channel"));
            // deleteLater keeps the rejected socket until control returns to the event loop,
            // instead of destroying it right after close().
            socket.release()->deleteLater();
            continue;
        }
        QWebSocket* client = socket.get();
        QObject::connect(client, &QWebSocket::disconnected, this, [this, client] {
            const auto it =
                std::find_if(clients.begin(), clients.end(),
                             [client](const std::unique_ptr<QWebSocket>& c) { return c.get() == client; });
            if (it == clients.end()) return;
            // This runs inside the socket's own signal, so the socket must not be deleted here;
            // release() keeps erase from doing so.
            it->release()->deleteLater();
            clients.erase(it);
        });
        // A client says nothing; whatever it sends is ignored.
        clients.push_back(std::move(socket));
        // Needed because Push sends nothing when the state is unchanged, which would leave a new
        // client without any.
        if (!lastSent.isEmpty()) client->sendTextMessage(QString::fromUtf8(lastSent));
        Refresh();
    }
}

void TLiveChannel::Refresh() {
    if (refreshQueued) return;
    refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before Push, so a Refresh called from then on queues another read.
        refreshQueued = false;
        Push();
    });
}

void TLiveChannel::Push() {
    const TAnswer answer = NowAnswer(source, now());
    QJsonObject state = answer.body;
    // The notification counter in live grows without the benches changing; comparing it would push
    // on every notification.
    state.remove(QStringLiteral("live"));
    const QByteArray compared = QJsonDocument(state).toJson(QJsonDocument::Compact);
    const QByteArray whole = QJsonDocument(answer.body).toJson(QJsonDocument::Compact);
    const bool changed = compared != last;
    last = compared;
    // Kept even when nothing is sent, so the next client starts with the latest live figures.
    lastSent = whole;
    if (!changed) return;
    for (const std::unique_ptr<QWebSocket>& client : clients)
        client->sendTextMessage(QString::fromUtf8(whole));
}
