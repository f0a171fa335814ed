// The line's server set up as docs/records.md says, on a PostgreSQL server of the test's own: an
// owner of the tables who makes and brings them forward with velmar-records init-server, and a
// role per bench that may only insert and read runs; a bench whose role may not read the tables
// is told "permission denied", one that finds the tables older than its own says so and keeps
// its runs; and every refusal of a database names what was found there.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "ServerStatements.h"
#include "TcpProxy.h"
#include "records/RecordConnection.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"
#include "records/UnitYield.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
PostgresServer* Server = nullptr;
bool ServerUp = false;

bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString AddressOf(const QString& database, const QString& role) {
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(Server->SocketDir(), database, role);
}

// Opens address for use (a bench's, unless told); the error when it cannot.
QString Open(TRecordConnection& db, const QString& address, ServerUse use = ServerUse::Bench) {
    return OpenServerFor(db, address, use);
}

void AsSuperuser(const QString& database, const QStringList& statements) {
    RunAsSuperuser(*Server, database, statements);
}

// docs/records.md's set-up of a line, for a line of its own: an owner, the benches' role, and
// benches.
void SetUpLine(const QString& line, const QStringList& benches) {
    QStringList statements = {
        QStringLiteral("CREATE ROLE %1_owner LOGIN").arg(line),
        QStringLiteral("CREATE ROLE %1_bench NOLOGIN").arg(line),
        QStringLiteral("CREATE DATABASE %1 OWNER %1_owner").arg(line),
    };
    for (const QString& bench : benches)
        statements << QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2_bench").arg(bench, line);
    AsSuperuser(QStringLiteral("postgres"), statements);
    AsSuperuser(line, {QStringLiteral("ALTER SCHEMA public OWNER TO %1_owner").arg(line),
                       QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC")});
}

struct Answer {
    int status = -1;
    QString out;
};

Answer InitServer(const QString& line) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(VELMAR_RECORDS_PATH),
               {QStringLiteral("init-server"), QStringLiteral("--server"),
                AddressOf(line, line + QStringLiteral("_owner")), QStringLiteral("--bench-role"),
                line + QStringLiteral("_bench")});
    Answer answer;
    if (!tool.waitForFinished(60000)) return answer;
    answer.status = tool.exitCode();
    answer.out = QString::fromUtf8(tool.readAll());
    return answer;
}

class ServerRoles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
        ASSERT_TRUE(ServerUp) << Server->Error();
    }
    TRun Run(int n) {
        return generator.One(
            ModelLarch, QStringLiteral("L-%1").arg(n),
            QDateTime::fromString(QStringLiteral("2026-12-22T10:00:00+01:00"), Qt::ISODate).addSecs(n), 0);
    }
    QTemporaryDir dir;
    TRunGenerator generator;
};
} // namespace

TEST_F(ServerRoles, ASecondBenchWhoseRoleMayNotReadTheTablesIsToldPermissionDenied) {
    // A database owned by the first bench, as the guide once had it: its tables are that bench's.
    AsSuperuser(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE first_bench LOGIN"),
                                             QStringLiteral("CREATE ROLE second_bench LOGIN"),
                                             QStringLiteral("CREATE DATABASE one_owner OWNER first_bench")});
    TRecordConnection first;
    TRecordConnection second;
    EXPECT_EQ(Open(first, AddressOf(QStringLiteral("one_owner"), QStringLiteral("first_bench"))), QString());
    const QString error =
        Open(second, AddressOf(QStringLiteral("one_owner"), QStringLiteral("second_bench")));
    EXPECT_TRUE(error.contains(QLatin1String("permission denied for table velmar_schema")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("another program's"))) << error.toStdString();
}

TEST_F(ServerRoles, TheGuidesSetUpLetsEveryBenchSaveWithOnlyTheRightsItUses) {
    SetUpLine(QStringLiteral("line_b"), {QStringLiteral("b_bench3"), QStringLiteral("b_bench4")});
    const Answer init = InitServer(QStringLiteral("line_b"));
    EXPECT_EQ(init.status, 0) << init.out.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("records version %1").arg(RecordSchemaVersion)))
        << init.out.toStdString();
    int n = 0;
    for (const char* bench : {"b_bench3", "b_bench4"}) {
        SCOPED_TRACE(bench);
        TRecordConnection db;
        ASSERT_EQ(Open(db, AddressOf(QStringLiteral("line_b"), QString::fromLatin1(bench))), QString());
        const TServerReply reply = StoreOnServer(db.Db(), {Run(++n)});
        EXPECT_EQ(reply.result.sent, 1) << reply.result.error.toStdString();
        QSqlQuery query(db.Db());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM runs")) && query.next());
        for (const char* beyond :
             {"CREATE TABLE more (a INTEGER)", "DELETE FROM runs", "UPDATE velmar_schema SET version = 9",
              "ALTER TABLE runs ADD COLUMN x TEXT", "DELETE FROM line_units",
              "SELECT line_summary_rebuild()"}) {
            EXPECT_FALSE(query.exec(QString::fromLatin1(beyond))) << beyond;
            EXPECT_EQ(query.lastError().nativeErrorCode(), QStringLiteral("42501")) << beyond;
        }
        // The server's sums, kept for the bench by the trigger, read by its role.
        QString error;
        const std::optional<TUnitYield> yield = UnitYieldOf(db.Db(), TRunFilter{}, &error);
        ASSERT_TRUE(yield) << error.toStdString();
        EXPECT_EQ(yield->total.runs, n);
        EXPECT_EQ(yield->total.units, n);
    }
    // Run again, it changes nothing.
    EXPECT_EQ(InitServer(QStringLiteral("line_b")).status, 0);
}

TEST_F(ServerRoles, ABenchFindingTheTablesOlderThanItsOwnSaysSoAndKeepsItsRuns) {
    SetUpLine(QStringLiteral("line_c"), {QStringLiteral("c_bench3")});
    {
        // What an earlier velmar-records init-server left: version 2 and the benches' rights.
        QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("owner"));
        owner.setHostName(Server->SocketDir());
        owner.setDatabaseName(QStringLiteral("line_c"));
        owner.setUserName(QStringLiteral("line_c_owner"));
        ASSERT_TRUE(owner.open()) << owner.lastError().text().toStdString();
        QString error;
        ASSERT_TRUE(PrepareRecordSchema(owner, 2, &error)) << error.toStdString();
        QSqlQuery(owner).exec(QStringLiteral("GRANT SELECT ON velmar_schema TO line_c_bench"));
        QSqlQuery(owner).exec(
            QStringLiteral("GRANT SELECT, INSERT ON runs, steps, run_counters TO line_c_bench"));
        owner.close();
        owner = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ResetStationRecords();
    TRecordsSettings settings;
    settings.database = dir.filePath(QStringLiteral("bench.sqlite"));
    settings.server = AddressOf(QStringLiteral("line_c"), QStringLiteral("c_bench3"));
    ASSERT_TRUE(SaveRecordsSettings(settings));
    StationRecords().Reload();
    QString error;
    ASSERT_TRUE(StationRecords().Store(Run(1), &error)) << error.toStdString();
    EXPECT_TRUE(WaitFor([] { return StationRecords().Status().contains(QLatin1String("init-server")); }))
        << StationRecords().Status().toStdString();
    const QString status = StationRecords().Status();
    EXPECT_TRUE(status.contains(QLatin1String("is at records version 2, older than this station's")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String("must be owner of table"))) << status.toStdString();
    EXPECT_EQ(StationRecords().Pending(), 1);
    EXPECT_FALSE(status.contains(QLatin1String("Held back")))
        << "a refusal of the server is no refusal of the run";

    EXPECT_EQ(InitServer(QStringLiteral("line_c")).status, 0);
    StationRecords().SendPending();
    EXPECT_TRUE(WaitFor([] { return StationRecords().Pending() == 0; }))
        << StationRecords().Status().toStdString();
    ResetStationRecords();
    QDir::setCurrent(previous);
}

TEST_F(ServerRoles, EveryRefusalOfADatabaseNamesWhatWasFound) {
    enum Where { OnServer, InFile, CutOnServer };
    const QStringList twoRows = {QStringLiteral("CREATE TABLE velmar_schema (version INTEGER NOT NULL)"),
                                 QStringLiteral("INSERT INTO velmar_schema VALUES (3), (3)")};
    const struct {
        const char* name;
        Where where;
        QStringList statements; // making the database; for CutOnServer the tables as a bench makes them
        const char* found;
    } cases[] = {
        {"two rows on the server", OnServer, twoRows, "its velmar_schema table holds 2 rows"},
        {"a table of another program's named as one of ours",
         OnServer,
         {QStringLiteral("CREATE TABLE runs (x TEXT)")},
         "holds another program's tables (runs)"},
        // The connection lost as velmar_schema is read.
        {"the connection lost at the version", CutOnServer, {}, "could not be read: "},
        {"two rows in the file", InFile, twoRows, "its velmar_schema table holds 2 rows"},
        {"a version that is no number",
         InFile,
         {QStringLiteral("CREATE TABLE velmar_schema (version INTEGER NOT NULL)"),
          QStringLiteral("INSERT INTO velmar_schema VALUES ('three')")},
         "its velmar_schema table holds the version \"three\", which is no records version"},
        {"another program's file",
         InFile,
         {QStringLiteral("CREATE TABLE customers (name TEXT)")},
         "holds another program's tables (customers)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        TRecordConnection db;
        if (c.where != InFile) {
            const QString database = QStringLiteral("found_%1").arg(++n);
            AsSuperuser(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE ") + database});
            if (c.where == CutOnServer) {
                TRecordConnection made;
                ASSERT_EQ(Open(made, AddressOf(database, QStringLiteral("postgres"))), QString());
            } else {
                AsSuperuser(database, c.statements);
            }
            TcpProxy proxy(Server->SocketDir() + QStringLiteral("/.s.PGSQL.5432"));
            if (c.where == CutOnServer) proxy.Arm("FROM velmar_schema", TcpProxy::Then::Close);
            error = Open(db, QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=postgres sslmode=disable")
                                 .arg(proxy.Port())
                                 .arg(database));
        } else {
            const QString path = dir.filePath(QStringLiteral("found-%1.sqlite").arg(++n));
            {
                QSqlDatabase file =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file"));
                file.setDatabaseName(path);
                ASSERT_TRUE(file.open());
                for (const QString& statement : c.statements)
                    ASSERT_TRUE(QSqlQuery(file).exec(statement)) << statement.toStdString();
                file.close();
                file = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("file"));
            }
            EXPECT_FALSE(db.OpenBenchFile(path, &error));
        }
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.found))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("it is left as it is"))) << error.toStdString();
        if (!QString::fromLatin1(c.found).contains(QLatin1String("another program's"))) {
            EXPECT_FALSE(error.contains(QLatin1String("another program's"))) << error.toStdString();
        }
        EXPECT_FALSE(error.contains(QLatin1String("already exists"))) << error.toStdString();
    }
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
