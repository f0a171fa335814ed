#pragma once
// A jig's state now, for the line's view: which unit is on test, how far, the link, the verdict
// so far. Written over on the line's server (station_status, one row per station id) at every
// change and every few seconds, with a notification on the channel velmar_line that the line's
// view listens on; a save's runs reaching the server notify it too.
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QObject;

struct TStationStatus {
    QString station; // host:port, as the runs name it
    QString stationVersion;
    QString model;
    QString serialNumber;
    QString runId;
    int stepsPassed = 0;
    int stepsFailed = 0;
    int stepsTotal = 0;
    QString linkState;
    QString verdict;
    bool saved = false;
    bool operator==(const TStationStatus& other) const = default;
};

// The channel the line's view listens on, and what a notification on it says changed.
constexpr const char* LineChannel = "velmar_line";

// Writes status over the station's row, stamped now, and notifies the line's view.
bool StoreStationStatus(QSqlDatabase& server, const TStationStatus& status, QString* error);
// Tells the line's view that something changed ("runs", "status"); nothing on a bench's file.
void NotifyLine(QSqlDatabase& server, const QString& what);

// Sends statuses on a thread of its own over one connection kept open between them. Only the
// latest status of each station waits: a server that is slow or away holds one status, never a queue of them.
class TStatusSender {
  public:
    TStatusSender();
    ~TStatusSender();
    TStatusSender(const TStatusSender&) = delete;
    TStatusSender& operator=(const TStatusSender&) = delete;

    void Tell(const QString& address, const TStationStatus& status);

  private:
    struct TShared;
    std::shared_ptr<TShared> shared;
};
