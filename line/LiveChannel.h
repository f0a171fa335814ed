#pragma once
// The live channel: a WebSocket at /live on the view's own HTTP server. Every client gets the
// line's state now (the same object as /api/now) when it connects and again whenever it changed:
// on a notification from the line's server, and at every poll (every 5 s on the server, as a
// floor for a lost notification; every 2 s on a bench's file, which notifies nothing).
#include "line/LineAnswers.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractHttpServer;
class QWebSocket;

constexpr int ServerPollMs = 5000;
constexpr int FilePollMs = 2000;

class TLiveChannel : public QObject {
  public:
    // check: run before each poll's read (the listener's probe of its connection).
    TLiveChannel(QAbstractHttpServer& server, TLineSource& source, std::function<TNowContext()> now,
                 std::function<void()> check);
    ~TLiveChannel() override;
    TLiveChannel(const TLiveChannel&) = delete;
    TLiveChannel& operator=(const TLiveChannel&) = delete;

    // Reads the state again soon (once for a burst of notifications) and pushes it if it changed.
    void Refresh();

  private:
    void Accept(QAbstractHttpServer& server);
    void Push();

    TLineSource& source;
    std::function<TNowContext()> now;
    std::function<void()> check;
    QTimer poll;
    bool refreshQueued = false;
    QByteArray last; // what the clients have, without the live channel's own figures
    QByteArray lastSent;
    std::vector<std::unique_ptr<QWebSocket>> clients;
};
