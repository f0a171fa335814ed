// A run followed without windows: key results as the unit reports them, questions asked by the
// controls and answered, the EEPROM read-back, the operator's failures, and the verdict.
#include "outcome/RunTracker.h"
#include "data/Dat_unit.h"
#include "outcome/ModelSteps.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// Feeds run trackers by hand, with no unit, port or event loop behind them. Start builds a tracker
// from a model, the panel's cells, the key table as it stood at the start and the counters; a test
// then calls the tracker's event methods and reads the outcome through Run(). Times are passed in
// as offsets from T0, so nothing depends on the clock. Steps are looked up by name, and StepIndex
// turns a name into the index that Answer and MarkFailed take. The verdict, step list and time
// text are checked without a tracker.
const QDateTime T0 = QDateTime::fromString(QStringLiteral("2026-12-22T08:00:00+01:00"), Qt::ISODate);

// The whole key table as the tracker receives it, zeroed on construction. In these tests 1 is a
// key held down and 2 a key released.
struct Table {
    int32_t cells[KeyResultCells] = {};
};

// The table given here is the run's starting point: a 2 already in it belongs to an earlier unit
// and passes nothing.
TRunTracker Start(int32_t model, const std::vector<int>& cells, const Table& keys = {},
                  const std::vector<TRunCounter>& counters = {}) {
    return TRunTracker(TRun{}, model, cells, keys.cells, counters, T0);
}

// The subtraction holds because FindStep returns a pointer into the run's own steps vector. An
// unknown name gives -1, which matches no entry of the pending questions.
int StepIndex(const TRunTracker& tracker, const char* name) {
    const TRunStep* step = FindStep(tracker.Run(), QString::fromLatin1(name));
    return step ? static_cast<int>(step - tracker.Run().steps.data()) : -1;
}

// EXPECT_NE is used because a fatal assertion needs a function returning void. A missing step
// therefore still returns Untested, but the test has already failed, so a misspelt name can't pass
// as an untested step.
StepResult ResultOf(const TRunTracker& tracker, const char* name) {
    const TRunStep* step = FindStep(tracker.Run(), QString::fromLatin1(name));
    EXPECT_NE(step, nullptr) << name;
    return step ? step->result : StepResult::Untested;
}

} // namespace

// A failure outweighs steps still untested, so the fourth case is Fail although its first step
// never ran. A run without steps is Incomplete, not Pass.
TEST(Verdict, FollowsTheStepResults) {
    struct Case {
        std::vector<StepResult> results;
        Verdict verdict;
    } cases[] = {
        {{}, Verdict::Incomplete},
        {{StepResult::Passed, StepResult::Passed}, Verdict::Pass},
        {{StepResult::Passed, StepResult::Untested}, Verdict::Incomplete},
        {{StepResult::Untested, StepResult::Failed, StepResult::Passed}, Verdict::Fail},
    };
    for (const Case& c : cases) {
        TRun run;
        // The size is read before the push, so the steps are named s0, s1, s2.
        for (StepResult r : c.results)
            run.steps.push_back(
                TRunStep{QStringLiteral("s%1").arg(run.steps.size()), StepKind::Key, {}, -1, r, {}, {}});
        EXPECT_EQ(VerdictOf(run), c.verdict) << c.results.size() << " steps";
    }
    EXPECT_STREQ(VerdictName(Verdict::Incomplete), "INCOMPLETE");
}

TEST(ModelSteps, EveryModelHasItsKeysVisualStepsAndUniqueNames) {
    std::vector<int> everyCell;
    for (int cell = 0; cell < KeyResultCells; ++cell)
        everyCell.push_back(cell);
    for (int32_t model : {ModelAspen, ModelBirch, ModelCedar, ModelLarch}) {
        const std::vector<TRunStep> steps = StepsForModel(model, everyCell);
        // The set drops duplicates, so it is as large as the step list only when the names are
        // unique. Lookups by name depend on that.
        std::set<QString> names;
        int visual = 0;
        for (const TRunStep& step : steps) {
            names.insert(step.name);
            if (step.kind == StepKind::Visual) {
                ++visual;
                EXPECT_FALSE(step.question.isEmpty()) << step.name.toStdString();
            }
        }
        EXPECT_EQ(names.size(), steps.size()) << ModelName(model).toStdString();
        EXPECT_GT(visual, 0) << ModelName(model).toStdString();
        // TRun is filled by position, with steps as its tenth member; a member added ahead of it
        // shifts this list. Of the four models, the Larch alone has an EEPROM step.
        EXPECT_EQ(FindStep(TRun{{}, {}, {}, {}, {}, {}, {}, {}, {}, steps, {}}, QStringLiteral("EEPROM")) !=
                      nullptr,
                  model == ModelLarch);
    }
    // Duplicate and out-of-range cells of a panel give one step per key.
    EXPECT_EQ(StepsForModel(ModelBirch, {13, 13, 14, -1, 40}).size(), 2u + 2u);
}

TEST(RunKeys, PassOnlyWhenReleasedInThisRunAndFollowClear) {
    Table keys;
    keys.cells[5] = 2; // released before the run started (a previous unit)
    TRunTracker run = Start(ModelLarch, {5, 6, 7}, keys);
    EXPECT_EQ(ResultOf(run, "Key 5"), StepResult::Untested);

    keys.cells[6] = 1;
    run.KeyResultsChanged(keys.cells, T0);
    EXPECT_EQ(ResultOf(run, "Key 6"), StepResult::Untested);
    // Key 6 completes a press and release within the run, while key 5 goes from its old 2 to 1 and
    // needs one more report to pass.
    keys.cells[6] = 2;
    keys.cells[5] = 1;
    run.KeyResultsChanged(keys.cells, T0);
    keys.cells[5] = 2;
    run.KeyResultsChanged(keys.cells, T0.addSecs(3));
    EXPECT_EQ(ResultOf(run, "Key 6"), StepResult::Passed);
    EXPECT_EQ(ResultOf(run, "Key 5"), StepResult::Passed);
    // The step keeps the time of the report that passed it, here the release at three seconds, not
    // the press at T0.
    EXPECT_EQ(FindStep(run.Run(), QStringLiteral("Key 5"))->at, T0.addSecs(3));

    // Failed by the operator: stays failed when the key is reported again; Clear takes the rest back.
    run.MarkFailed(StepIndex(run, "Key 6"), QStringLiteral("sticks"), T0);
    for (int32_t& cell : keys.cells)
        cell = 0;
    run.KeyResultsChanged(keys.cells, T0);
    EXPECT_EQ(ResultOf(run, "Key 5"), StepResult::Untested);
    keys.cells[6] = 2;
    run.KeyResultsChanged(keys.cells, T0);
    EXPECT_EQ(ResultOf(run, "Key 6"), StepResult::Failed);
    EXPECT_EQ(FindStep(run.Run(), QStringLiteral("Key 6"))->detail, QStringLiteral("sticks"));
    EXPECT_EQ(run.CurrentVerdict(), Verdict::Fail);
    // A reason with control characters (NUL among them) is kept without them: no database or
    // spreadsheet is handed one.
    run.MarkFailed(StepIndex(run, "Key 5"), QString::fromUtf8("no\0echo\tat\nall", 15), T0);
    // The length 15 is given because the text holds a NUL: 14 characters plus the literal's own
    // terminator. The three control characters inside come back as spaces and the one at the end
    // leaves nothing, so 14 characters remain.
    EXPECT_EQ(FindStep(run.Run(), QStringLiteral("Key 5"))->detail, QStringLiteral("no echo at all"));
}

TEST(RunQuestions, AskedByTheirControlAndAnswered) {
    // With no cells the tracker holds just the steps that come from the model itself.
    TRunTracker larch = Start(ModelLarch, {});
    EXPECT_TRUE(larch.PendingQuestions().empty());
    larch.ControlWorked(RunControl::CharSet); // a Cedar control: no Larch question
    // The second argument counts patterns from zero, so 1 asks about "LCD pattern 2".
    larch.ControlWorked(RunControl::LcdTest, 1);
    larch.ControlWorked(RunControl::RedLed);
    larch.ControlWorked(RunControl::LcdTest, 1); // asked again while open: keeps its place
    // In the order asked: the newest last.
    ASSERT_EQ(larch.PendingQuestions(),
              (std::vector<int>{StepIndex(larch, "LCD pattern 2"), StepIndex(larch, "Red LED")}));
    // Answers need not follow the order of asking: the newest question is answered first, and the
    // other one stays open.
    larch.Answer(StepIndex(larch, "Red LED"), true, T0);
    larch.Answer(StepIndex(larch, "LCD pattern 2"), false, T0);
    EXPECT_TRUE(larch.PendingQuestions().empty());
    EXPECT_EQ(ResultOf(larch, "Red LED"), StepResult::Passed);
    EXPECT_EQ(ResultOf(larch, "LCD pattern 2"), StepResult::Failed);
    // Asked again and answered yes: the last answer holds.
    larch.ControlWorked(RunControl::LcdTest, 1);
    // A visual step can go from Failed to Passed by a later answer, unlike a key marked failed,
    // which key reports leave as it is.
    larch.Answer(StepIndex(larch, "LCD pattern 2"), true, T0);
    EXPECT_EQ(ResultOf(larch, "LCD pattern 2"), StepResult::Passed);

    // Unit keys that ask: the Birch's F1 when pressed. The Cedar's ON/OFF key from the start.
    Table keys;
    // Pressing F1 touches two separate steps: the key's own, which waits for the release, and the
    // question whether the backlight came on.
    TRunTracker birch = Start(ModelBirch, {13, 14});
    keys.cells[13] = 1;
    birch.KeyResultsChanged(keys.cells, T0);
    EXPECT_EQ(birch.PendingQuestions(), std::vector<int>{StepIndex(birch, "Backlight (F1)")});
    TRunTracker cedar = Start(ModelCedar, {});
    EXPECT_EQ(cedar.PendingQuestions(), std::vector<int>{StepIndex(cedar, "ON/OFF key")});

    // With the link down the unit never got the command: nothing is asked, the step says so,
    // and the same control with the link up asks as usual.
    TRunTracker down = Start(ModelLarch, {});
    down.ControlWorked(RunControl::RedLed, 0, false);
    EXPECT_TRUE(down.PendingQuestions().empty());
    EXPECT_EQ(FindStep(down.Run(), QStringLiteral("Red LED"))->detail, NotSentDetail);
    down.ControlWorked(RunControl::RedLed, 0, true);
    EXPECT_EQ(down.PendingQuestions(), std::vector<int>{StepIndex(down, "Red LED")});
    // The note from the failed attempt is emptied, so it does not stay on a step that is now being
    // asked.
    EXPECT_EQ(FindStep(down.Run(), QStringLiteral("Red LED"))->detail, "");
}

// The order is write, read request, read-back. Without the write there is nothing to compare with,
// and without the request the text is just a caption, so both cases leave the step Untested rather
// than Failed.
TEST(RunEeprom, PassesOnlyWhenTheReadBackEqualsWhatWasWritten) {
    struct Case {
        const char* name;
        bool write;
        bool read;
        const char* readBack;
        StepResult result;
    } cases[] = {
        {"same text", true, true, "OK", StepResult::Passed},
        {"other text", true, true, "O?", StepResult::Failed},
        {"empty read", true, true, "", StepResult::Failed},
        {"read without a write", false, true, "OK", StepResult::Untested},
        {"caption without a read (identity)", true, false, "Read Result", StepResult::Untested},
    };
    for (const Case& c : cases) {
        TRunTracker run = Start(ModelLarch, {});
        if (c.write) run.EepromWritten(QStringLiteral("OK"));
        if (c.read) run.EepromReadRequested();
        run.EepromReadBack(QString::fromLatin1(c.readBack), T0);
        EXPECT_EQ(ResultOf(run, "EEPROM"), c.result) << c.name;
        // A failure quotes the text that was read, even when empty: the detail then contains read
        // back "".
        if (c.result == StepResult::Failed) {
            EXPECT_TRUE(FindStep(run.Run(), QStringLiteral("EEPROM"))
                            ->detail.contains(
                                QStringLiteral("read back \"%1\"").arg(QString::fromLatin1(c.readBack))))
                << c.name;
        }
    }
}

TEST(RunFinish, RecordsTheCountersGrowthAndFreezes) {
    TRunTracker run = Start(ModelBirch, {13}, {},
                            {{QStringLiteral("full_link_resets"), 4}, {QStringLiteral("dropped"), 9}});
    // Values at the end are compared with those given to Start: 6 - 4 = 2. The second one is below
    // its start of 9, and 2 - 9 would record a negative growth.
    run.Finish({{QStringLiteral("full_link_resets"), 6}, {QStringLiteral("dropped"), 2}}, T0.addSecs(60));
    ASSERT_EQ(run.Run().counters.size(), 2u);
    EXPECT_EQ(run.Run().counters[0].value, 2);
    EXPECT_EQ(run.Run().counters[1].value, 2); // replaced whole during the run: counted from zero
    EXPECT_EQ(run.Run().ended, T0.addSecs(60));
    // A released key reported after Finish no longer changes its step.
    Table keys;
    keys.cells[13] = 2;
    run.KeyResultsChanged(keys.cells, T0);
    EXPECT_EQ(ResultOf(run, "KEY F1"), StepResult::Untested);
    EXPECT_FALSE(run.Run().id.isEmpty());
}

// A zero offset is written as +00:00, not Z, and the milliseconds are kept. For the last case the
// offset is -19800 seconds, so 07:05 becomes 01:35 with -05:30.
TEST(RunTime, AlwaysCarriesItsOffsetAndReadsBackAsTheSameInstant) {
    const QDateTime utc(QDate(2026, 12, 22), QTime(7, 5, 9, 250), Qt::UTC);
    const struct {
        int offset;
        const char* text;
    } cases[] = {
        {0, "2026-12-22T07:05:09.250+00:00"},
        {3600, "2026-12-22T08:05:09.250+01:00"},
        {-(5 * 3600 + 1800), "2026-12-22T01:35:09.250-05:30"},
    };
    for (const auto& c : cases) {
        const QString text = RunTimeText(utc.toOffsetFromUtc(c.offset));
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // QDateTime compares instants, so the parsed time equals the UTC one whatever offset it
        // carries.
        EXPECT_EQ(QDateTime::fromString(text, Qt::ISODateWithMs), utc) << c.text;
    }
    // An invalid time gives an empty text.
    EXPECT_EQ(RunTimeText(QDateTime()), QString());
}
