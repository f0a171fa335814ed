// The station's outbox against a real PostgreSQL server of the test's own: a run the server
// refuses is held back after a few tries while the runs after it go on; waiting runs go at
// start-up and while they wait, without a save, in batches; a server that goes quiet in the
// middle of a transaction (a proxy that stops forwarding while the host still acknowledges) has
// its connection cut, and the runs go later. One server for the binary, a database per test.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "TcpProxy.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
PostgresServer* Server = nullptr;
bool ServerUp = false;

// Short enough for a test; the station's own are in TServerLimits.
const TServerLimits QuickLimits = {1000, 1000, 1500};

bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString Status() {
    return StationRecords().Status();
}

QStringList Sorted(QStringList ids) {
    ids.sort();
    return ids;
}

class Outbox : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
        ASSERT_TRUE(ServerUp) << Server->Error();
        database = QStringLiteral("outbox_%1").arg(++made);
        QDir::setCurrent(dir.path());
        ResetStationRecords();
    }
    void TearDown() override {
        ResetStationRecords();
        QDir::setCurrent(previous);
    }

    QString BenchPath() const { return dir.filePath(QStringLiteral("bench.sqlite")); }
    // The test's database on the server's socket, or through a port of the test's own.
    QString Address(int port = 0) const {
        return port == 0
                   ? QStringLiteral("host=%1 dbname=%2 user=postgres").arg(Server->SocketDir(), database)
                   : QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres sslmode=disable")
                         .arg(port)
                         .arg(database);
    }
    void MakeDatabase() {
        TServerAddress address;
        TRecordConnection postgres;
        QString error;
        ASSERT_TRUE(ParseServerAddress(Server->Address(), &address, &error));
        ASSERT_TRUE(postgres.OpenServer(address, &error)) << error.toStdString();
        ASSERT_TRUE(QSqlQuery(postgres.Db()).exec(QStringLiteral("CREATE DATABASE ") + database));
    }
    // The station, started with these settings (its start-up send included).
    void StartStation(const QString& address, int retryMs = 60000) {
        TRecordsSettings settings;
        settings.database = BenchPath();
        settings.server = address;
        ASSERT_TRUE(SaveRecordsSettings(settings));
        StationRecords().Reload();
        StationRecords().SetServerLimits(QuickLimits, retryMs);
    }
    // The run ids the server holds.
    QStringList OnServer() {
        TServerAddress address;
        TRecordConnection server;
        QString error;
        QStringList ids;
        if (!ParseServerAddress(Address(), &address, &error) || !server.OpenServer(address, &error))
            return ids;
        QSqlQuery query(server.Db());
        query.exec(QStringLiteral("SELECT run_id FROM runs"));
        while (query.next())
            ids << query.value(0).toString();
        return Sorted(ids);
    }

    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    QString database;
    TRunGenerator generator;
    static inline int made = 0;
};
} // namespace

TEST_F(Outbox, ARunTheServerRefusesIsHeldBackAndTheRunsAfterItGoOn) {
    const auto randomSerial = [] {
        QString serial;
        for (int i = 0; i < 3000; ++i)
            serial += QLatin1Char(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()
                                                                                     ->bounded(62)]);
        return serial;
    };
    const struct {
        const char* name;
        bool nulOperator;   // else a long serial number
        const char* reason; // in the status line and the outbox's listing
    } cases[] = {
        // What an earlier station saved from VelmarRecords.ini: Qt's driver writes the values
        // into the statement, and the server takes the NUL for its end.
        {"a NUL in the operator name", true, "holds a NUL character in its operator name"},
        // SQLite keeps it; the server's index cannot.
        {"a serial number too long for the server's index", false, "exceeds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStationRecords();
        QFile::remove(BenchPath());
        database = QStringLiteral("outbox_%1").arg(++made);
        MakeDatabase();
        std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 3);
        runs.resize(3);
        if (!c.nulOperator) runs[1].serialNumber = randomSerial();
        {
            TRecordConnection bench;
            QString error;
            ASSERT_TRUE(bench.OpenBenchFile(BenchPath(), &error)) << error.toStdString();
            for (const TRun& run : runs)
                ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored)
                    << error.toStdString();
            QSqlQuery old(bench.Db());
            old.prepare(QStringLiteral("UPDATE runs SET operator = ? WHERE run_id = ?"));
            old.addBindValue(QStringLiteral("an") + QChar(u'\0') + QStringLiteral("na"));
            old.addBindValue(runs[1].id);
            if (c.nulOperator) {
                ASSERT_TRUE(old.exec());
            }
        }
        // Tried at start-up and then every 200 ms (every minute on the station).
        StartStation(Address(), 200);
        ASSERT_TRUE(WaitFor([] { return Status().contains(QLatin1String("Held back")); }))
            << Status().toStdString();
        EXPECT_EQ(OnServer(), Sorted({runs[0].id, runs[2].id}));
        EXPECT_EQ(StationRecords().Pending(), 1);
        const QString status = Status();
        EXPECT_TRUE(status.contains(runs[1].id)) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromLatin1(c.reason))) << status.toStdString();
        EXPECT_TRUE(
            status.contains(QLatin1String("the line's server has every run but the ones it did not take")))
            << status.toStdString();

        QProcess tool;
        tool.start(QStringLiteral(VELMAR_RECORDS_PATH),
                   {QStringLiteral("outbox"), QStringLiteral("--db"), BenchPath()});
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString listed = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_TRUE(listed.contains(runs[1].id + QLatin1Char(' '))) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QLatin1String("held back: "))) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QString::fromLatin1(c.reason))) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QLatin1String("1 run(s) in the outbox, 1 of them held back")))
            << listed.toStdString();

        // A run saved after it goes as any other.
        const TRun later = generator.Day(QDate(2026, 12, 22), 1).front();
        QString error;
        ASSERT_TRUE(StationRecords().Store(later, &error)) << error.toStdString();
        EXPECT_TRUE(WaitFor([&] { return OnServer().contains(later.id); })) << Status().toStdString();
        EXPECT_TRUE(WaitFor([] { return StationRecords().Pending() == 1; })) << Status().toStdString();
    }
}

TEST_F(Outbox, WaitingRunsGoAtStartUpAndWhileTheyWaitWithoutASave) {
    std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 110);
    ASSERT_GT(runs.size(), 100u); // more than a batch
    {
        TRecordConnection bench;
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(BenchPath(), &error)) << error.toStdString();
        for (const TRun& run : runs)
            ASSERT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
    }
    // The line's database is not there yet: the start-up try fails, and the station tries again.
    StartStation(Address(), 300);
    ASSERT_TRUE(WaitFor([] { return Status().contains(QLatin1String("wait for the line's server:")); }))
        << Status().toStdString();
    EXPECT_EQ(StationRecords().Pending(), static_cast<int>(runs.size()));
    MakeDatabase();
    ASSERT_TRUE(WaitFor([] { return StationRecords().Pending() == 0; })) << Status().toStdString();
    EXPECT_EQ(OnServer().size(), static_cast<qsizetype>(runs.size()));
    EXPECT_TRUE(Status().contains(QLatin1String("the line's server has every run")))
        << Status().toStdString();
}

TEST_F(Outbox, AServerGoneQuietMidSendHasItsConnectionCutAndTheRunsGoLater) {
    const struct {
        const char* name;
        const char* frozenAt; // the first text the proxy does not forward
        const char* options;  // of the address
        bool inTransaction;
    } cases[] = {
        // The run's row is in, its steps are never forwarded: the sender's thread waits inside
        // libpq, and only its socket shut down from the station's thread ends the wait.
        {"mid-transaction", "INSERT INTO steps", "", true},
        // The connection's first words are never forwarded, and it would wait 20 s: no socket is
        // known yet, and the thread is left behind for a new one.
        {"while connecting", "database", " connect_timeout=20", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetStationRecords();
        QFile::remove(BenchPath());
        database = QStringLiteral("outbox_%1").arg(++made);
        MakeDatabase();
        TcpProxy proxy(Server->SocketDir() + QStringLiteral("/.s.PGSQL.5432"));
        ASSERT_GT(proxy.Port(), 0);
        proxy.Arm(c.frozenAt, TcpProxy::Then::Freeze);
        // Tried again 3 s after the cut (every minute on the station).
        StartStation(Address(proxy.Port()) + QLatin1String(c.options), 3000);
        std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 2);
        runs.resize(2);
        for (const TRun& run : runs) {
            QString error;
            ASSERT_TRUE(StationRecords().Store(run, &error)) << error.toStdString();
        }
        ASSERT_TRUE(WaitFor([] { return Status().contains(QLatin1String("stopped answering")); }))
            << Status().toStdString();
        EXPECT_TRUE(proxy.Triggered());
        EXPECT_EQ(StationRecords().Pending(), 2);
        EXPECT_TRUE(
            Status().contains(QLatin1String("2 run(s) wait for the line's server: The line's server stopped "
                                            "answering in the middle of a send")))
            << Status().toStdString();
        EXPECT_TRUE(OnServer().isEmpty());
        // The server ended the session left open in its transaction by itself.
        if (c.inTransaction) {
            EXPECT_TRUE(WaitFor([] {
                QFile log(Server->SocketDir() + QStringLiteral("/log"));
                return log.open(QIODevice::ReadOnly) && log.readAll().contains("idle-in-transaction timeout");
            }));
        }
        // The next try goes through the proxy, which forwards again.
        ASSERT_TRUE(WaitFor([] { return StationRecords().Pending() == 0; })) << Status().toStdString();
        EXPECT_EQ(OnServer(), Sorted({runs[0].id, runs[1].id}));
    }

    // The sender's sessions carry the limits.
    TServerAddress address;
    TRecordConnection session;
    QString error;
    ASSERT_TRUE(ParseServerAddress(Address(), &address, &error));
    ASSERT_TRUE(session.OpenServer(address, &error, {ServerUse::Bench, 1500, 2500})) << error.toStdString();
    QSqlQuery show(session.Db());
    ASSERT_TRUE(show.exec(QStringLiteral("SHOW statement_timeout")) && show.next());
    EXPECT_EQ(show.value(0).toString(), QStringLiteral("1500ms"));
    ASSERT_TRUE(show.exec(QStringLiteral("SHOW idle_in_transaction_session_timeout")) && show.next());
    EXPECT_EQ(show.value(0).toString(), QStringLiteral("2500ms"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    PostgresServer server;
    Server = &server;
    ServerUp = PostgresServer::Available() && server.Start();
    const int result = RUN_ALL_TESTS();
    ResetStationRecords();
    Server = nullptr;
    return result;
}
