// What an operator, a host name or a unit puts into a run's text comes out as text: a CSV cell a
// spreadsheet would run as a formula is written after a quote (numbers stay numbers), in the
// station's own CSV file and in velmar-records' export alike; list, show and yield print one
// line per row, with line breaks and terminal escapes written as escapes.
#include "GeneratedRuns.h"
#include "RecordsToolRun.h"
#include "records/CsvLine.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RunRecord.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
Answer Tool(const QStringList& args) {
    return RunRecordsTool(args);
}

// A run as a careless or hostile bench could fill it in.
TRun HostileRun() {
    TRunGenerator generator;
    TRun run =
        generator.One(ModelCedar, QStringLiteral("C-0042\x1b[2J"),
                      QDateTime::fromString(QStringLiteral("2026-12-22T10:00:00+01:00"), Qt::ISODate), 0);
    run.operatorName = QStringLiteral("=HYPERLINK(\"http://x.example\",\"open\")");
    run.station = QStringLiteral("@bench-9:COM1\x1b]0;owned\x07");
    run.unitVersion = QStringLiteral("-2+3+cmd|' /C calc'!A0");
    run.steps[2].result = StepResult::Failed;
    run.steps[2].detail = QStringLiteral("+wobbly\nsecond line\r\u202egnp.exe");
    run.steps[3].detail = QStringLiteral("-3");
    return run;
}

bool HasControl(const QString& text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n')) || c.unicode() == 0x7f || c.unicode() == 0x202e)
            return true;
    return false;
}
} // namespace

TEST(CsvCell, TextASpreadsheetWouldRunIsWrittenAsTextAndNumbersStayNumbers) {
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"=1+2", "\"'=1+2\""},
        {"+cmd", "\"'+cmd\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"=\"x\",y", "\"'=\"\"x\"\",y\""},
        {"-", "\"'-\""},
        {"-3", "-3"},
        {"-0.5", "-0.5"},
        {"+7", "+7"},
        {"-1.5e-3", "-1.5e-3"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text)), QByteArray(c.cell)) << c.text;
}

TEST(CsvCell, TheStationsCsvLineWritesNoFormula) {
    const TRun run = HostileRun();
    const QString line = QString::fromUtf8(RunCsvLine(run, QStringLiteral("f.json")));
    EXPECT_TRUE(line.contains(QStringLiteral(",\"'=HYPERLINK(\"\"http://x.example\"\",\"\"open\"\")\",")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(",\"'-2+3+cmd|' /C calc'!A0\","))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(",\"'@bench-9:COM1"))) << line.toStdString();
}

TEST(RecordsToolOutput, StoredTextComesOutAsText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    const TRun run = HostileRun();
    {
        TRecordConnection db;
        QString error;
        ASSERT_TRUE(db.OpenBenchFile(path, &error)) << error.toStdString();
        ASSERT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    }
    const int showLines = 8 + 2 + static_cast<int>(run.steps.size() + run.counters.size());
    const struct {
        QStringList args;
        int lines;
    } cases[] = {
        {{"list"}, 3},                 // heading, the run, the count
        {{"show", run.id}, showLines}, // the run, its steps and its counters
        {{"yield"}, 3},                // heading, the one model, day and station, the total
    };
    for (const auto& c : cases) {
        const Answer answer = Tool(c.args + QStringList{"--db", path});
        ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
        EXPECT_EQ(answer.out.count(QLatin1Char('\n')), c.lines) << answer.out.toStdString();
        EXPECT_FALSE(HasControl(answer.out)) << answer.out.toStdString();
    }
    EXPECT_TRUE(Tool({"show", run.id, "--db", path})
                    .out.contains(QStringLiteral("+wobbly\\nsecond line\\r\\u202egnp.exe")));

    const Answer csv = Tool({"export", "--csv", "--db", path});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    EXPECT_TRUE(csv.out.contains(QStringLiteral(",\"'=HYPERLINK("))) << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(QStringLiteral(",\"'+wobbly\nsecond line\r\u202egnp.exe\",")))
        << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(QStringLiteral(",-3,"))) << csv.out.toStdString();
}
