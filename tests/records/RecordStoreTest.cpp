// The bench's records database: runs stored whole and read back whole, once per run id, in one
// transaction that a dying process leaves undone; files that are not ours refused untouched;
// an older schema migrated with its runs kept.
#include "records/RecordStore.h"
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordSchema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// Stores runs in a SQLite bench file and checks what is really in it afterwards: after a plain
// save, after a process dies mid-save, beside an open reader and after a schema migration. It also
// checks that foreign files are refused and that server addresses are parsed. Most tests open a
// file in the fixture's temporary folder, save with StoreRun, then look through LoadRun and
// through raw SQL, so that the store's own reader is not the only witness. Count gives -1 for a
// failed query or no row, which no expected count equals.
int Count(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) return -1;
    return query.value(0).toInt();
}

// Hashes the whole content, so that a change of even one byte shows. A file that can't be read
// gives an empty array, which no real digest equals.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Builds a run from values that are easily lost on the way through a database: milliseconds, a UTC
// offset, quotes, a non-ASCII letter and a missing time.
TRun SampleRun() {
    TRunGenerator generator;
    TRun run = generator.One(
        ModelCedar, QStringLiteral("C-0042"),
        QDateTime::fromString(QStringLiteral("2026-12-22T23:30:05.250+01:00"), Qt::ISODateWithMs), 100);
    // The text mixes single and already doubled quotes, so escaping once too often or too seldom
    // changes it. The indexes used here need a run of at least five steps.
    run.steps[3].detail = QStringLiteral("wrote \"OK\", read back \"O\u00e9, \"\"x\"\"\"");
    run.steps[4].result = StepResult::Untested;
    // An untested step has no time, and the null value must come back as null, not as some default
    // date.
    run.steps[4].at = QDateTime();
    return run;
}

// Each test gets its own folder, so the default path names a file that doesn't exist yet.
// Connections opened on the same path within a test share one file.
class BenchDatabase : public ::testing::Test {
  protected:
    QString Path(const char* name = "records.sqlite") const {
        return dir.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir dir;
};
} // namespace

TEST_F(BenchDatabase, RunReadsBackAsStoredAndIsStoredOnce) {
    TRecordConnection db;
    QString error;
    ASSERT_TRUE(db.OpenBenchFile(Path(), &error)) << error.toStdString();
    const TRun run = SampleRun();
    ASSERT_EQ(StoreRun(db.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
    // The run id decides: the second save reports AlreadyStored and adds no rows, as the counts
    // further down confirm.
    EXPECT_EQ(StoreRun(db.Db(), run, true, &error), StoreOutcome::AlreadyStored);

    const std::optional<TRun> back = LoadRun(db.Db(), run.id, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->serialNumber, run.serialNumber);
    // QDateTime compares instants, so this would hold even if the offset were lost. That is why
    // the 3600 seconds of +01:00 are checked separately.
    EXPECT_EQ(back->started, run.started);
    EXPECT_EQ(back->started.offsetFromUtc(), 3600); // the bench's offset is kept, not only the instant
    EXPECT_EQ(back->ended, run.ended);
    // Asserted, not just expected, because the loop reads both lists by the same index.
    ASSERT_EQ(back->steps.size(), run.steps.size());
    for (size_t i = 0; i < run.steps.size(); ++i) {
        EXPECT_EQ(back->steps[i].name, run.steps[i].name);
        EXPECT_EQ(back->steps[i].kind, run.steps[i].kind);
        EXPECT_EQ(back->steps[i].result, run.steps[i].result);
        EXPECT_EQ(back->steps[i].detail, run.steps[i].detail);
        EXPECT_EQ(back->steps[i].at, run.steps[i].at);
    }
    ASSERT_EQ(back->counters.size(), run.counters.size());
    EXPECT_EQ(VerdictOf(*back), VerdictOf(run));

    EXPECT_EQ(Count(db.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 1);
    EXPECT_EQ(Count(db.Db(), QStringLiteral("SELECT COUNT(*) FROM steps")),
              static_cast<int>(run.steps.size()));
    EXPECT_EQ(PendingRunIds(db.Db()), QStringList{run.id});
    QSqlQuery day(db.Db());
    // These columns are derived when the run is saved, so they are read directly: 23:30:05.250 at
    // +01:00 must be stored as 22:30:05.250Z.
    ASSERT_TRUE(day.exec(QStringLiteral("SELECT day, started_utc, verdict FROM runs")) && day.next());
    EXPECT_EQ(day.value(0).toString(), QStringLiteral("2026-12-22")); // the bench's date, not UTC's
    EXPECT_EQ(day.value(1).toString(), QStringLiteral("2026-12-22T22:30:05.250Z"));
    EXPECT_EQ(day.value(2).toString(), QStringLiteral("FAIL"));
}

// The exit code tells how far the child came: 3 means the file didn't open, 7 that it died in the
// callback before the commit, 4 that StoreRun returned. _exit runs no destructors, so nothing
// rolls back or closes the connection in an orderly way.
TEST_F(BenchDatabase, ProcessDyingBeforeTheCommitLeavesNoHalfRun) {
    const TRun run = SampleRun();
    // The child stores the run and dies just before the commit, as on a power cut.
    EXPECT_EXIT(
        {
            TRecordConnection db;
            QString error;
            if (!db.OpenBenchFile(Path(), &error)) _exit(3);
            StoreRun(db.Db(), run, true, &error, [] { _exit(7); });
            _exit(4);
        },
        ::testing::ExitedWithCode(7), "");
    TRecordConnection db;
    QString error;
    ASSERT_TRUE(db.OpenBenchFile(Path(), &error)) << error.toStdString();
    EXPECT_EQ(Count(db.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 0);
    EXPECT_EQ(Count(db.Db(), QStringLiteral("SELECT COUNT(*) FROM steps")), 0);
    EXPECT_TRUE(PendingRunIds(db.Db()).isEmpty());
    // The same id must be accepted as new; AlreadyStored here would mean that the dead process had
    // left a trace.
    EXPECT_EQ(StoreRun(db.Db(), run, true, &error), StoreOutcome::Stored) << error.toStdString();
}

// Two connections share one file, as two programs would. With SQLite's rollback journal an open
// reader blocks a commit; write-ahead logging lets both go on and leaves the reader its snapshot.
TEST_F(BenchDatabase, SaveGoesInWhileTheRecordsToolIsInTheMiddleOfAnExport) {
    TRunGenerator generator;
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 3);
    TRecordConnection station;
    TRecordConnection tool;
    QString error;
    ASSERT_TRUE(station.OpenBenchFile(Path(), &error)) << error.toStdString();
    ASSERT_TRUE(tool.OpenBenchFile(Path(), &error)) << error.toStdString();
    ASSERT_EQ(StoreRun(station.Db(), runs[0], true, &error), StoreOutcome::Stored) << error.toStdString();
    ASSERT_EQ(StoreRun(station.Db(), runs[1], true, &error), StoreOutcome::Stored) << error.toStdString();

    // An export reads through open cursors for as long as it writes: one row read, more to come.
    QSqlQuery reading(tool.Db());
    reading.setForwardOnly(true);
    // One row is fetched and the statement is left unfinished, which keeps the read transaction
    // open during the save below.
    ASSERT_TRUE(reading.exec(QStringLiteral("SELECT run_id FROM steps")) && reading.next());
    EXPECT_EQ(StoreRun(station.Db(), runs[2], true, &error), StoreOutcome::Stored) << error.toStdString();
    // Starts at 1 for the row already fetched.
    int rest = 1;
    while (reading.next())
        ++rest;
    EXPECT_EQ(rest, static_cast<int>(runs[0].steps.size() + runs[1].steps.size())); // what it began with
    // Ends the read, so that the count on this same connection sees the third run.
    reading.finish();
    EXPECT_EQ(Count(tool.Db(), QStringLiteral("SELECT COUNT(*) FROM runs")), 3);
}

// Each case makes one kind of unsuitable file, then the same checks follow: opening fails, the
// message fits the case on a single line, and the content is unchanged.
TEST_F(BenchDatabase, FileNotOursIsRefusedWithAClearMessageAndLeftUntouched) {
    struct Case {
        const char* name;
        // An ASSERT needs a function returning void, and inside a maker it ends only that maker,
        // not the test.
        std::function<void(const QString&)> make;
        const char* message;
    } cases[] = {
        {"damaged",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(1000, '\x5a'));
         },
         "it is no SQLite file"},
        {"damaged after the header",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The length 16 is given because the zero byte belongs to SQLite's header. With 4080
             // more bytes the file has 4096, begins like a database and is none after that.
             file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff'));
         },
         "not a records database"},
        {"another program's",
         [](const QString& path) {
             QSqlDatabase other =
                 QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
             other.setDatabaseName(path);
             ASSERT_TRUE(other.open());
             QSqlQuery(other).exec(QStringLiteral("CREATE TABLE customers (name TEXT)"));
             other.close();
             // Qt wants no handle to a connection left when it is removed by name, so this one is
             // replaced with an empty handle first.
             other = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("other"));
         },
         "another program's tables"},
        {"newer schema",
         [](const QString& path) {
             TRecordConnection ours;
             QString error;
             // Opening creates a proper database of ours, so the raised version number is all that
             // is wrong with it.
             ASSERT_TRUE(ours.OpenBenchFile(path, &error));
             QSqlQuery(ours.Db()).exec(QStringLiteral("UPDATE velmar_schema SET version = 9"));
         },
         "newer than this program's"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        c.make(path);
        // Taken after the file is made and before it is opened, so a difference can only come from
        // the attempt to open it.
        const QByteArray before = Digest(path);
        TRecordConnection db;
        QString error;
        EXPECT_FALSE(db.OpenBenchFile(path, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("left as it is"))) << c.name;
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.name;
        EXPECT_EQ(Digest(path), before) << c.name;
    }
}

TEST_F(BenchDatabase, OlderSchemaIsMigratedWithItsRunsKept) {
    {
        // A plain Qt connection is used because TRecordConnection would bring the schema up to
        // date at once.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(Path());
        ASSERT_TRUE(old.open());
        QString error;
        // Asks for version 1 only, which leaves the file as an older program would have made it.
        ASSERT_TRUE(PrepareRecordSchema(old, 1, &error)) << error.toStdString();
        EXPECT_EQ(RecordSchemaVersionOf(old), 1);
        // No columns are named, so the twelve values must follow the column order of version 1.
        QSqlQuery(old).exec(QStringLiteral(
            "INSERT INTO runs VALUES ('r1', 'L-1', 'Larch', 'V2.03', 'anna', 'bench-1:COM1', '1.0.0',"
            " '2026-01-05T09:00:00.000+01:00', '2026-01-05T09:04:00.000+01:00', '2026-01-05T08:00:00.000Z',"
            " '2026-01-05', 'PASS')"));
        old.close();
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
    }
    TRecordConnection db;
    QString error;
    ASSERT_TRUE(db.OpenBenchFile(Path(), &error)) << error.toStdString();
    EXPECT_EQ(RecordSchemaVersionOf(db.Db()), RecordSchemaVersion);
    const std::optional<TRun> kept = LoadRun(db.Db(), QStringLiteral("r1"), &error);
    ASSERT_TRUE(kept) << error.toStdString();
    EXPECT_EQ(kept->unitVersion, QStringLiteral("V2.03"));
    // The old row has no counters, and the run must load with an empty list instead of failing.
    EXPECT_TRUE(kept->counters.empty());
    EXPECT_EQ(StoreRun(db.Db(), SampleRun(), true, &error), StoreOutcome::Stored) << error.toStdString();
}

// Extra spaces between and around the pairs are accepted, and the text made from the address has
// single ones. A keyword without a field of its own, here sslmode, is kept in the options.
TEST(ServerAddress, ParsesKeywordsAndRefusesAPassword) {
    TServerAddress address;
    QString error;
    ASSERT_TRUE(
        ParseServerAddress(QStringLiteral(" host=/run/pg  port=5433 dbname=line user=bench sslmode=require "),
                           &address, &error));
    EXPECT_EQ(address.host, QStringLiteral("/run/pg"));
    EXPECT_EQ(address.port, 5433);
    EXPECT_EQ(address.dbname, QStringLiteral("line"));
    EXPECT_EQ(address.user, QStringLiteral("bench"));
    EXPECT_EQ(address.options, QStringLiteral("sslmode=require"));
    EXPECT_EQ(ServerAddressText(address),
              QStringLiteral("host=/run/pg port=5433 dbname=line user=bench sslmode=require"));
    // Three separate reasons to refuse: a password, a port above 65535, and a keyword without a
    // value.
    for (const char* bad : {"host=x password=secret", "port=99999", "dbname"})
        EXPECT_FALSE(ParseServerAddress(QString::fromLatin1(bad), &address, &error)) << bad;
}
