#pragma once
// LISTEN velmar_line on a connection of its own to the line's server: a station tells the channel
// when its jig's state changed and when its runs reached the server. A notification is never
// sent again, so a lost connection is found by a probe at every check, opened again, and the
// view reads the state once more then (what was notified meanwhile is in what it reads).
#include "line/LineSettings.h"
#include "records/RecordConnection.h"

#include <QObject>
#include <QString>

#include <functional>

class TLineListener : public QObject {
  public:
    // heard: a notification came, or the channel was (re)opened and what it missed must be read.
    TLineListener(const TServerAddress& address, std::function<void()> heard);
    TLineListener(const TLineListener&) = delete;
    TLineListener& operator=(const TLineListener&) = delete;

    // Probes the connection and opens it again when lost; the poll calls it.
    void Check();
    bool Listening() const { return listening; }
    int Notifications() const { return notifications; }
    int Reconnects() const { return reconnects; } // times it was opened again after a loss
    QString LastError() const { return lastError; }

  private:
    bool Open();

    TServerAddress address;
    std::function<void()> heard;
    TRecordConnection connection;
    bool listening = false;
    bool everListened = false;
    int notifications = 0;
    int reconnects = 0;
    QString lastError;
};
