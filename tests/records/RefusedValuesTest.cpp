// Values no database can keep are refused where they enter the records: the settings file's
// operator name and serial pattern with a control character, a server address with one, a run
// holding a NUL; and a bench file of the records version before the outbox kept its tries opens
// with its outbox as it was.
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// QString keeps its length apart from its characters, so a NUL can stand in the middle of one
// without ending it.
const QChar Nul(u'\0');

// Every test runs in a temporary directory of its own, made the current one because the settings
// file is opened by its bare name. The station's records are shared by the whole process and so
// are reset before and after each test.
class RefusedValues : public ::testing::Test {
  protected:
    // previous is taken before the directory changes. dir is declared ahead of it, so it already
    // exists when the body runs.
    RefusedValues() : previous(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        ResetStationRecords();
    }
    // Goes back to the previous directory before the members are destroyed, so dir is not removed
    // while it is the current one.
    ~RefusedValues() override {
        ResetStationRecords();
        QDir::setCurrent(previous);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString previous;
    TRunGenerator generator;
};
} // namespace

TEST_F(RefusedValues, ControlCharactersInTheSettingsFileAreRefusedWithAMessage) {
    // The positions in the messages count from 1: in "an", NUL, "na" the NUL is at 3, and after
    // the five characters of "[A-Z]" it is at 6. Raw NUL bytes are added as a char, since a plain
    // literal would end there; the other lines hold escapes that become the character when the
    // file is read.
    const struct {
        QByteArray line; // as written into VelmarRecords.ini by hand
        const char* problem;
    } cases[] = {
        {QByteArray("operator=an") + '\0' + "na",
         "the operator name holds a control character (U+0000 at 3)"},
        {"operator=an\\0na", "the operator name holds a control character (U+0000 at 3)"},
        {"operator=anna\\x1b[31m", "the operator name holds a control character (U+001b at 5)"},
        {"operator=\"an\\nna\"", "the operator name holds a control character (U+000a at 3)"},
        {QByteArray("serial_pattern=[A-Z]") + '\0' + "+",
         "the serial pattern holds a control character (U+0000 at 6)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QFile file(QString::fromLatin1(RecordsSettingsFileName));
        // Truncating leaves only this case's line in the file, so one problem is expected each
        // time.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[records]\n" + c.line + "\n");
        file.close();
        const TRecordsSettings settings = LoadRecordsSettings();
        EXPECT_TRUE(settings.operatorName.isEmpty()); // the logged-in user, as when none is given
        // Holds in all cases, whether the pattern was refused or not given.
        EXPECT_EQ(settings.serialPattern, QString::fromLatin1(DefaultSerialPattern));
        ASSERT_EQ(settings.problems.size(), 1);
        EXPECT_TRUE(settings.problems[0].contains(QString::fromLatin1(c.problem)))
            << settings.problems[0].toStdString();
        EXPECT_TRUE(settings.problems[0].startsWith(QLatin1String("VelmarRecords.ini: ")));
        // The same message must also reach the status of the station's records once they read the
        // file again.
        StationRecords().Reload();
        EXPECT_TRUE(StationRecords().Status().contains(QString::fromLatin1(c.problem)))
            << StationRecords().Status().toStdString();
    }

    // Settings changed in the running program never pass through the file's reader, so this way in
    // has to refuse the character as well.
    TRecordsSettings changed;
    changed.operatorName = QStringLiteral("an") + Nul + QStringLiteral("na");
    QString error;
    EXPECT_FALSE(StationRecords().ChangeSettings(changed, &error));
    EXPECT_TRUE(error.contains(QLatin1String("operator name holds a control character")))
        << error.toStdString();

    // A pattern that would accept almost any text, so the two refusals below come from the control
    // character and not from the pattern.
    TRecordsSettings any;
    any.serialPattern = QStringLiteral(".+");
    EXPECT_TRUE(SerialNumberMatches(any, QStringLiteral("L-0042")));
    EXPECT_FALSE(SerialNumberMatches(any, QStringLiteral("L-") + Nul + QStringLiteral("42")));
    EXPECT_FALSE(SerialNumberMatches(any, QStringLiteral("L-\x1b[2J42")));

    // The NUL stands inside a quoted value, where spaces and most other characters would be
    // allowed.
    TServerAddress address;
    EXPECT_FALSE(ParseServerAddress(
        QStringLiteral("host=/run/pg dbname='velmar") + Nul + QStringLiteral("x'"), &address, &error));
    EXPECT_TRUE(error.contains(QLatin1String("control character (U+0000)"))) << error.toStdString();
}

TEST_F(RefusedValues, ARunHoldingANulIsRefusedBeforeAnythingIsWritten) {
    // field is the wording the error must use for the place; spoil puts a NUL in that one place of
    // an otherwise good run.
    const struct {
        const char* field;
        std::function<void(TRun&)> spoil;
    } cases[] = {
        {"its operator name", [](TRun& run) { run.operatorName += Nul; }},
        {"its serial number", [](TRun& run) { run.serialNumber.insert(1, Nul); }},
        {"the detail of its step \"EEPROM\"",
         [](TRun& run) { FindStep(run, QStringLiteral("EEPROM"))->detail = Nul; }},
        {"the name of a counter",
         [](TRun& run) {
             run.counters.push_back({QStringLiteral("x") + Nul, 1});
         }},
    };
    // One bench file serves all cases. As no run may be stored, the count below has to stay 0 from
    // the first case to the last.
    TRecordConnection bench;
    QString error;
    ASSERT_TRUE(bench.OpenBenchFile(Path("bench.sqlite"), &error)) << error.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TRun run =
            generator.One(ModelLarch, QStringLiteral("L-0001"),
                          QDateTime::fromString(QStringLiteral("2026-12-21T10:00:00+01:00"), Qt::ISODate), 0);
        // One of the cases dereferences what FindStep returns, so the step must be there.
        ASSERT_TRUE(FindStep(run, QStringLiteral("EEPROM")));
        c.spoil(run);
        // Cleared so that the message of the case before cannot satisfy the check.
        error.clear();
        EXPECT_EQ(StoreRun(bench.Db(), run, true, &error), StoreOutcome::Failed);
        EXPECT_TRUE(
            error.contains(QStringLiteral("holds a NUL character in %1").arg(QString::fromLatin1(c.field))))
            << error.toStdString();
        // One sum over both tables: a run or an outbox entry left behind by the refused call would
        // make it more than 0.
        QSqlQuery count(bench.Db());
        ASSERT_TRUE(count.exec(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM runs) + (SELECT COUNT(*) FROM outbox)")) &&
                    count.next());
        EXPECT_EQ(count.value(0).toInt(), 0);
    }
}

TEST_F(RefusedValues, AFileOfTheVersionBeforeOpensWithItsOutboxAsItWas) {
    // Only the ids of these runs are used; the other columns are written as fixed values below.
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 2);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(Path("old.sqlite"));
        ASSERT_TRUE(old.open());
        QString error;
        // Builds the tables as schema version 2 had them. The inserts name no columns, so they fit
        // only that version: twelve values for a run and two for an outbox entry.
        ASSERT_TRUE(PrepareRecordSchema(old, 2, &error)) << error.toStdString();
        for (const TRun& run : runs) {
            QSqlQuery insert(old);
            ASSERT_TRUE(
                insert.exec(QStringLiteral("INSERT INTO runs VALUES ('%1', 'L-1', 'Larch', 'V2.03', 'anna', "
                                           "'bench-1:COM1', '1.0.0', '', '', '', '2026-12-21', 'PASS')")
                                .arg(run.id)));
            ASSERT_TRUE(insert.exec(
                QStringLiteral("INSERT INTO outbox VALUES ('%1', '2026-12-21T09:00:00.000Z')").arg(run.id)));
        }
        old.close();
        // The handle has to let go of the connection before removeDatabase, or Qt warns that the
        // connection is still in use.
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
    }
    TRecordConnection bench;
    QString error;
    ASSERT_TRUE(bench.OpenBenchFile(Path("old.sqlite"), &error)) << error.toStdString();
    // Opening the file must have brought its schema from version 2 to the current one.
    EXPECT_EQ(RecordSchemaVersionOf(bench.Db()), RecordSchemaVersion);
    const auto outbox = OutboxRuns(bench.Db(), &error);
    ASSERT_TRUE(outbox) << error.toStdString();
    ASSERT_EQ(outbox->size(), runs.size());
    // Entries written before tries were kept must read as never tried and never refused.
    for (const TOutboxRun& run : *outbox) {
        EXPECT_EQ(run.tries, 0);
        EXPECT_TRUE(run.refused.isEmpty());
    }
    TOutboxCursor cursor;
    // Being listed is not enough: a fresh cursor must also hand out all these runs for sending,
    // though they were stored without any steps.
    const auto batch = PendingRunBatch(bench.Db(), 50, &cursor, &error);
    ASSERT_TRUE(batch) << error.toStdString();
    EXPECT_EQ(batch->size(), runs.size());
}

int main(int argc, char** argv) {
    // The application object has to exist before the first database is opened, as Qt needs it to
    // load its SQL driver plugins.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
