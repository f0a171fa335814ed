// velmar-records over a bench database of a few hundred generated runs: what list, show, export
// and yield answer, checked against the runs themselves, as tables and as CSV, runs named by
// prefix and serial number, and errors in one line with status 2.
#include "CsvRows.h"
#include "GeneratedRuns.h"
#include "RecordsToolRun.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {
// The tool's CSV, which always ends with a whole line.
std::vector<QStringList> WholeCsvRows(const QString& text) {
    // Starts as false, so the check below fails unless CsvRows itself reports a whole last line.
    bool whole = false;
    std::vector<QStringList> rows = CsvRows(text, &whole);
    // A non-fatal check, because gtest's fatal ones can only stand in functions that return void;
    // the rows go back to the caller either way.
    EXPECT_TRUE(whole) << "CSV does not end with a whole line";
    return rows;
}

// Two days in a row: a filter on Day2 has to leave out the first batch of runs, and the yield test
// has to leave out the second.
const QDate Day1(2026, 12, 21);
const QDate Day2(2026, 12, 22);

// All tests share one database file and the vector it was filled from, and work out what they
// expect from the vector. A test must change neither, or the tests after it compare against the
// wrong runs.
class RecordsTool : public ::testing::Test {
  protected:
    // gtest calls this once, before the first test of the suite, so the database is generated and
    // filled a single time.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir();
        TRunGenerator generator;
        // Day1's runs come first and Day2's are appended. The tests read the order of this vector
        // as the order in time: front() of a unit's runs is its first, back() its latest.
        runs = new std::vector<TRun>(generator.Day(Day1, 120));
        // The loop keeps the temporary vector alive until it ends, so its runs can be moved out
        // rather than copied.
        for (TRun& run : generator.Day(Day2, 120))
            runs->push_back(std::move(run));
        TRecordConnection db;
        QString error;
        ASSERT_TRUE(db.OpenBenchFile(Db(), &error)) << error.toStdString();
        // A run that is not stored ends the set-up: the expected counts hold only if the file has
        // exactly the runs of the vector.
        for (const TRun& run : *runs)
            ASSERT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    }
    // Deleting the QTemporaryDir also removes the directory, with the database and whatever files
    // the tests wrote beside it.
    static void TearDownTestSuite() {
        delete runs;
        delete folder;
    }
    // Needs folder, so it can be called only between set-up and tear-down.
    static QString Db() { return folder->filePath(QStringLiteral("records.sqlite")); }

    // Puts --db behind the arguments, so the command stays the first word. withDb is false for
    // cases that name a database or a server of their own.
    static Answer Tool(QStringList args, bool withDb = true) {
        if (withDb) args << QStringLiteral("--db") << Db();
        return RunRecordsTool(args);
    }

    // Counts in memory, without asking the database, so a filter that goes wrong in the tool
    // cannot go wrong here in the same way.
    static int CountRuns(const std::function<bool(const TRun&)>& selected) {
        int n = 0;
        for (const TRun& run : *runs)
            n += selected(run) ? 1 : 0;
        return n;
    }

    // Static because gtest makes a new fixture object for each test; pointers because both are
    // created in the set-up and destroyed in the tear-down, not at program start and exit.
    static QTemporaryDir* folder;
    static std::vector<TRun>* runs;
};
QTemporaryDir* RecordsTool::folder = nullptr;
std::vector<TRun>* RecordsTool::runs = nullptr;
} // namespace

TEST_F(RecordsTool, ListSelectsByEveryFilter) {
    // The reference stays good while the cases use it, as no test adds to or removes from the
    // vector.
    const TRun& some = runs->at(17);
    // Each case pairs the arguments given to the tool with a condition that must pick the same
    // runs from the vector. The model is also given in odd case, "cEDAR" for Cedar, and still has
    // to match.
    const struct {
        QStringList args;
        std::function<bool(const TRun&)> selected;
    } cases[] = {
        {{}, [](const TRun&) { return true; }},
        {{"--model", "Larch", "--verdict", "fail"},
         [](const TRun& r) { return r.model == "Larch" && VerdictOf(r) == Verdict::Fail; }},
        {{"--model", "cEDAR"}, [](const TRun& r) { return r.model == "Cedar"; }},
        {{"--serial", some.serialNumber}, [&](const TRun& r) { return r.serialNumber == some.serialNumber; }},
        {{"--station", "bench-2:COM1", "--day", Day2.toString(Qt::ISODate)},
         [](const TRun& r) { return r.station == "bench-2:COM1" && r.started.date() == Day2; }},
        {{"--from", Day2.toString(Qt::ISODate)}, [](const TRun& r) { return r.started.date() >= Day2; }},
    };
    for (const auto& c : cases) {
        const Answer answer = Tool(QStringList{"list"} + c.args);
        ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
        // Skipping empty parts drops the piece behind the last line break, which would otherwise
        // count as a line.
        const QStringList lines = answer.out.split('\n', Qt::SkipEmptyParts);
        const int expected = CountRuns(c.selected);
        // Three matching runs, for example, must give five lines.
        EXPECT_EQ(lines.size(), expected + 2) << c.args.join(' ').toStdString(); // heading and total
        // The total line takes the singular for exactly one run: "1 run", but "0 runs" and "2
        // runs".
        EXPECT_EQ(lines.last(), QString::fromLatin1(expected == 1 ? "%1 run" : "%1 runs").arg(expected));
    }
}

TEST_F(RecordsTool, ShowGivesTheWholeRun) {
    const TRun& run = runs->at(5);
    const Answer answer = Tool({"show", run.id});
    ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
    // The labels are padded to ten characters, so these texts check the column of the value as
    // well as the value.
    EXPECT_TRUE(answer.out.contains("Serial    " + run.serialNumber));
    EXPECT_TRUE(answer.out.contains(QStringLiteral("Verdict   ") + VerdictName(VerdictOf(run))));
    EXPECT_TRUE(answer.out.contains("Started   " + RunTimeText(run.started)));
    // Only the names of the steps are looked for, not their results or details.
    for (const TRunStep& step : run.steps)
        EXPECT_TRUE(answer.out.contains(step.name)) << step.name.toStdString();
}

TEST_F(RecordsTool, ExportWritesEveryRunAndStepAndTellsItsProgress) {
    const QString csvPath = folder->filePath("all.csv");
    const Answer csv = Tool({"export", "--csv", "--output", csvPath});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    size_t steps = 0;
    for (const TRun& run : *runs)
        steps += run.steps.size();
    // The CSV has one row per step, not per run, and a heading: two runs of 25 steps each give 51
    // line ends. Counting line ends counts rows only as long as no field holds a CR LF itself.
    EXPECT_EQ(static_cast<size_t>(file.readAll().count("\r\n")), steps + 1);
    // arg() replaces both %1 with the same number, so this looks for the last report, such as
    // "exported 7 of 7 runs". Progress goes to standard error, apart from the exported data.
    EXPECT_TRUE(csv.err.contains(QStringLiteral("exported %1 of %1 runs").arg(runs->size())))
        << csv.err.toStdString();

    const Answer json = Tool({"export", "--json", "--model", "Cedar"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    // Text that does not parse gives an empty array, which the count below then shows up.
    const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
    EXPECT_EQ(array.size(), CountRuns([](const TRun& r) { return r.model == "Cedar"; }));
    const QJsonObject first = array.first().toObject();
    EXPECT_EQ(first.value("model").toString(), "Cedar");
    EXPECT_EQ(first.value("steps").toArray().size(), 25); // 22 keys and 3 questions
    EXPECT_TRUE(first.value("counters").toObject().contains("full_link_resets"));
}

TEST_F(RecordsTool, ShowNamesARunByIdPrefixOrSerial) {
    // A unit tested more than once: its serial is a prefix of each of its run ids.
    const TRun* retested = nullptr;
    // Looks for two neighbours in the vector with the same serial number and stops at the first
    // pair, keeping the later run. Starting at 1 keeps i - 1 in range. The unit found has at least
    // two runs, so showing one and showing all are different answers.
    for (size_t i = 1; i < runs->size() && !retested; ++i)
        if (runs->at(i).serialNumber == runs->at(i - 1).serialNumber) retested = &runs->at(i);
    // Ends the test when no unit was tested twice in a row; the pointer is used from here on.
    ASSERT_TRUE(retested);
    const QString serial = retested->serialNumber;
    // Filled in the order of the vector: the unit's oldest run first, its latest last.
    std::vector<const TRun*> ofUnit;
    for (const TRun& run : *runs)
        if (run.serialNumber == serial) ofUnit.push_back(&run);
    const QString latest = ofUnit.back()->id;

    // A run id or a prefix that fits one run shows that run, a bare serial number the unit's
    // latest. With --all, the unit's runs come oldest first, even when a later run was named.
    const struct {
        QStringList args;
        QString runShown; // the first run shown
        int runsShown;
    } cases[] = {
        {{"show", retested->id}, retested->id, 1},
        {{"show", retested->id.chopped(1)}, retested->id, 1}, // the seconds differ in their last digits
        {{"show", serial}, latest, 1},
        {{"show", serial, "--all"}, ofUnit.front()->id, static_cast<int>(ofUnit.size())},
        {{"show", retested->id, "--all"}, ofUnit.front()->id, static_cast<int>(ofUnit.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Answer answer = Tool(c.args);
        ASSERT_EQ(answer.status, 0) << answer.err.toStdString();
        // Counts the lines that begin with the label. The first has no line break before it, so
        // startsWith adds it as 0 or 1: for three runs, 2 + 1.
        EXPECT_EQ(answer.out.count(QStringLiteral("\nRun       ")) + answer.out.startsWith("Run       "),
                  c.runsShown);
        // The label is ten characters wide, so the id begins ten characters after it.
        const qsizetype first = answer.out.indexOf(QStringLiteral("Run       "));
        EXPECT_EQ(answer.out.mid(first + 10, c.runShown.size()), c.runShown) << answer.out.toStdString();
    }
}

TEST_F(RecordsTool, YieldCountsRunsAndUnitsPerModelDayAndStation) {
    // What the runs of the day say: a unit counts under the station of its first run, which is
    // every generated unit's first run ever.
    struct Figures {
        // first, second and final count units, not runs: those that passed on their first run, on
        // one of their first two, and on their last run of the day.
        int runs = 0, pass = 0, fail = 0, units = 0, first = 0, second = 0, final = 0;
    };
    // The key has the form of the first three CSV columns joined by commas, so a row of the answer
    // finds its figures directly.
    std::map<QString, Figures> expected; // "model,day,station"
    std::map<QString, std::vector<const TRun*>> units;
    for (const TRun& run : *runs)
        if (run.started.date() == Day1) units[run.serialNumber].push_back(&run);
    Figures total;
    for (const auto& [serial, ofUnit] : units) {
        const TRun& first = *ofUnit.front();
        Figures& unit = expected[first.model + ',' + Day1.toString(Qt::ISODate) + ',' + first.station];
        // False for a run the unit does not have, so passed(1) is no read past the end for a unit
        // tested once.
        const auto passed = [&](size_t i) {
            return i < ofUnit.size() && VerdictOf(*ofUnit[i]) == Verdict::Pass;
        };
        // A unit that fails and then passes adds 0 to first, 1 to second and 1 to final; one that
        // passes and then fails adds 1, 1 and 0.
        for (Figures* f : {&unit, &total}) {
            ++f->units;
            f->first += passed(0);
            f->second += passed(0) || passed(1);
            f->final += passed(ofUnit.size() - 1);
        }
        // Runs count at the station where they took place, unlike units. A unit tested first on
        // one station and then on another adds a run to both rows but a unit only to the first, so
        // a row can have runs and no units.
        for (const TRun* run : ofUnit)
            for (Figures* f :
                 {&expected[run->model + ',' + Day1.toString(Qt::ISODate) + ',' + run->station], &total}) {
                ++f->runs;
                f->pass += VerdictOf(*run) == Verdict::Pass;
                f->fail += VerdictOf(*run) == Verdict::Fail;
            }
    }
    // A share of nothing is an empty cell, not 0.0%. Otherwise one decimal: 17 of 20 gives
    // "85.0%".
    const auto percent = [](int part, int whole) {
        return whole == 0 ? QString() : QStringLiteral("%1%").arg(100.0 * part / whole, 0, 'f', 1);
    };

    const Answer csv = Tool({"yield", "--day", Day1.toString(Qt::ISODate), "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const std::vector<QStringList> rows = WholeCsvRows(csv.out);
    ASSERT_EQ(rows.size(), expected.size() + 2); // header, the rows, the total
    EXPECT_EQ(rows[0].join(','), "model,day,station,runs,pass,fail,incomplete,report_yield,units,first_pass,"
                                 "second_pass,final,no_verdict,most_failed_steps,reference_runs");
    for (const QStringList& row : rows) {
        // Fatal, because the columns are picked by position below.
        ASSERT_EQ(row.size(), rows[0].size()) << row.join(',').toStdString();
        // Rows are taken by reference, so comparing addresses tells the heading, and below the
        // total, by place and not by content.
        if (&row == &rows[0]) continue;
        const bool isTotal = &row == &rows.back();
        const QString key = row.mid(0, 3).join(',');
        // Checked before expected[key] is read, since operator[] would quietly add empty figures
        // for a key that is not there. The total has no entry in the map.
        ASSERT_TRUE(isTotal || expected.count(key)) << key.toStdString();
        const Figures& f = isTotal ? total : expected[key];
        EXPECT_EQ(row[0] == "TOTAL", isTotal);
        // The ten columns from runs to no_verdict. The report yield is taken over runs with a
        // verdict: 18 passed and 2 failed give 90.0%. The two fixed zeros are incomplete and
        // no_verdict; most_failed_steps is not compared.
        EXPECT_EQ(row.mid(3, 10).join(','),
                  QStringList({QString::number(f.runs), QString::number(f.pass), QString::number(f.fail), "0",
                               percent(f.pass, f.pass + f.fail), QString::number(f.units),
                               percent(f.first, f.units), percent(f.second, f.units),
                               percent(f.final, f.units), "0"})
                      .join(','))
            << row.join(',').toStdString();
        // Only the total line carries a number of reference runs; the other rows leave that cell
        // empty.
        EXPECT_EQ(row.last(), isTotal ? "0" : "") << row.join(',').toStdString();
    }

    // The table: the same rows under a heading, the total line last with the reference runs.
    const Answer table = Tool({"yield", "--day", Day1.toString(Qt::ISODate)});
    ASSERT_EQ(table.status, 0) << table.err.toStdString();
    std::printf("%s", qPrintable(table.out));
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(rows.size()));
    EXPECT_TRUE(lines.last().startsWith("TOTAL ")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith("  reference runs: 0")) << lines.last().toStdString();
    // Leaves out the heading and the total. simplified() folds the padding between columns into
    // single spaces, so the first ten columns, model to first_pass, can be compared with the CSV
    // cells.
    for (int i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].simplified().section(' ', 0, 9),
                  QStringList(rows[i].mid(0, 10)).join(' ').simplified())
            << lines[i].toStdString();
}

TEST_F(RecordsTool, ListAsCsvHasTheTablesColumnsOneRunALine) {
    // Lower case on purpose: the answer must still hold the runs of "Birch".
    const Answer csv = Tool({"list", "--csv", "--model", "birch"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const std::vector<QStringList> rows = WholeCsvRows(csv.out);
    EXPECT_EQ(rows.size(),
              static_cast<size_t>(CountRuns([](const TRun& r) { return r.model == "Birch"; })) + 1);
    EXPECT_EQ(rows.front().join(','), "run,started,serial,model,verdict,station,operator");
    for (const QStringList& row : rows)
        EXPECT_EQ(row.size(), 7);
    const TRun* birch = nullptr;
    // Keeps the first Birch run of the vector, which has to be the first row under the heading.
    for (const TRun& run : *runs)
        if (!birch && run.model == "Birch") birch = &run;
    ASSERT_TRUE(birch);
    EXPECT_EQ(rows[1], QStringList({birch->id, RunTimeText(birch->started), birch->serialNumber, "Birch",
                                    VerdictName(VerdictOf(*birch)), birch->station, birch->operatorName}));
}

TEST_F(RecordsTool, ErrorsAreOneLineWithStatusTwo) {
    // A file that exists but is no SQLite database, to tell that error from a missing file. It is
    // closed before the tool runs, so its bytes are on disk.
    QFile damaged(folder->filePath("damaged.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a database at all");
    damaged.close();
    // says is a part of the message, not all of it. The ids here begin like A261221-00: "A26" is
    // refused for its three characters, while "A2612" is long enough but fits many runs.
    const struct {
        QStringList args;
        bool withDb;
        const char* says;
    } cases[] = {
        {{}, true, "no command"},
        {{"frobnicate"}, true, "unknown command"},
        {{"show"}, true, "show needs one run id"},
        {{"show", "no-such-run"}, true, "no run no-such-run"},
        {{"show", "A26"}, true, "a prefix has at least 4 characters"},
        {{"show", "A2612"}, true, "runs have ids that start with A2612 (A261221-00"},
        {{"list", "--model", "Oak"}, true, "\"Oak\" is no model (Aspen, Birch, Cedar, Larch)"},
        {{"yield", "--from", "2026-12-22", "--to", "2026-12-21"},
         true,
         "--from 2026-12-22 is after --to 2026-12-21"},
        {{"list", "--day", "2026-12-22", "--to", "2026-12-23"}, true, "give it without --from and --to"},
        {{"yield", "--verdict", "pass"}, true, "yield takes no --verdict"},
        {{"list", "--retests"}, true, "list takes no --retests"},
        {{"repair"}, true, "repair needs one of add, list"},
        {{"reference", "forget", "X1"}, true, "unknown command \"reference forget\""},
        {{"history"}, true, "history needs the unit's serial number"},
        {{"policy", "set", "passed_again"}, true, "policy set needs a name and a value"},
        {{"list", "--day", "22.12.2026"}, true, "is no date"},
        {{"list", "--verdict", "maybe"}, true, "is no verdict"},
        {{"export"}, true, "one of --csv and --json"},
        {{"list", "--db", "/nonexistent/records.sqlite"}, false, "no such records database"},
        {{"list", "--db", damaged.fileName()}, false, "not a records database"},
        {{"list", "--server", "host=/tmp dbname=x password=secret"}, false, "holds no password"},
    };
    for (const auto& c : cases) {
        const Answer answer = Tool(c.args, c.withDb);
        // A tool that does not end in time comes back as -1 and fails here too.
        EXPECT_EQ(answer.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(answer.err.count('\n'), 1) << answer.err.toStdString();
        EXPECT_TRUE(answer.err.startsWith("velmar-records: ")) << answer.err.toStdString();
        EXPECT_TRUE(answer.err.contains(c.says)) << answer.err.toStdString();
        // Nothing may reach standard output on an error, where a script would take it for data.
        EXPECT_TRUE(answer.out.isEmpty()) << answer.out.toStdString();
    }
}
