#include "records/StationStatus.h"

#include "records/RecordConnection.h"
#include "records/SqlCalls.h"
#include "records/WorkerThread.h"

#include <QDateTime>
#include <QObject>
#include <QSqlQuery>

#include <map>
#include <mutex>
#include <optional>

namespace {
constexpr int FinishWaitMs = 1000;
// A status is worth little late: the server gets this long for it.
constexpr int StatusStatementMs = 3000;
} // namespace

bool StoreStationStatus(QSqlDatabase& server, const TStationStatus& s, QString* error) {
    QSqlQuery query(server);
    query.prepare(QStringLiteral(
        "INSERT INTO station_status (station, station_version, model, serial_number, run_id, steps_passed,"
        " steps_failed, steps_total, link_state, verdict, saved, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, "
        "?, ?,"
        " ?, ?, ?) ON CONFLICT (station) DO UPDATE SET station_version = excluded.station_version, model ="
        " excluded.model, serial_number = excluded.serial_number, run_id = excluded.run_id, steps_passed ="
        " excluded.steps_passed, steps_failed = excluded.steps_failed, steps_total = excluded.steps_total,"
        " link_state = excluded.link_state, verdict = excluded.verdict, saved = excluded.saved, updated_utc ="
        " excluded.updated_utc"));
    for (const QString& text : {s.station, s.stationVersion, s.model, s.serialNumber, s.runId})
        query.addBindValue(NotNull(text));
    query.addBindValue(s.stepsPassed);
    query.addBindValue(s.stepsFailed);
    query.addBindValue(s.stepsTotal);
    query.addBindValue(NotNull(s.linkState));
    query.addBindValue(NotNull(s.verdict));
    query.addBindValue(s.saved ? 1 : 0);
    query.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (!ExecQuery(query, error)) return false;
    NotifyLine(server, QStringLiteral("status"));
    return true;
}

void NotifyLine(QSqlDatabase& server, const QString& what) {
    if (server.driverName() != QLatin1String("QPSQL")) return;
    QSqlQuery query(server);
    query.prepare(QStringLiteral("SELECT pg_notify(?, ?)"));
    query.addBindValue(QString::fromLatin1(LineChannel));
    query.addBindValue(what);
    QString error;
    ExecQuery(query, &error); // the view polls as well: a lost notification costs a few seconds
}

namespace {
// The connection lives on the sender's thread and is closed there.
class TStatusConnection : public QObject {
  public:
    TRecordConnection server;
    QString address;
};
} // namespace

struct TStatusSender::TShared {
    QThread* thread = nullptr;
    TStatusConnection* connection = nullptr; // lives in thread
    mutable std::mutex mutex;
    // The latest status of each station id: the jigs of one bench share the sender, and one jig's
    // status never takes the place of another's.
    std::map<QString, std::pair<QString, TStationStatus>> latest;

    void SendLatest() {
        std::map<QString, std::pair<QString, TStationStatus>> jobs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.swap(latest);
        }
        for (const auto& [station, job] : jobs)
            Send(job);
    }

    void Send(const std::pair<QString, TStationStatus>& job) {
        QString error;
        TRecordConnection& server = connection->server;
        if (server.IsOpen() && connection->address != job.first) server.Close();
        if (!server.IsOpen()) {
            TServerAddress address;
            TServerSession session;
            session.statementTimeoutMs = StatusStatementMs;
            session.idleInTransactionMs = StatusStatementMs;
            // Not heard, the bench greys out on the line's page; the next status tries again.
            if (!ParseServerAddress(job.first, &address, &error) ||
                !server.OpenServer(address, &error, session))
                return;
            connection->address = job.first;
        }
        if (!StoreStationStatus(server.Db(), job.second, &error))
            server.Close(); // opened again with the next
    }
};

TStatusSender::TStatusSender() : shared(std::make_shared<TShared>()) {
    shared->connection = new TStatusConnection();
    shared->thread = StartWorkerThread(QStringLiteral("velmar-status"), shared->connection);
}

TStatusSender::~TStatusSender() {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->latest.clear();
    }
    EndWorkerThread(shared->thread, FinishWaitMs);
}

void TStatusSender::Tell(const QString& address, const TStationStatus& status) {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        const bool waiting = !shared->latest.empty();
        shared->latest[status.station] = {address, status};
        if (waiting) return; // the send already asked for takes this one
    }
    std::shared_ptr<TShared> on = shared;
    QMetaObject::invokeMethod(
        on->connection, [on] { on->SendLatest(); }, Qt::QueuedConnection);
}
