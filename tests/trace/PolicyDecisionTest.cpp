// The line's retest policy over a unit's story: its status and what a new run of it may be,
// case by case, and the policy as the line writes it.
#include "records/UnitHistory.h"

#include <gtest/gtest.h>

namespace {
// Spells unit histories as short strings and compares what the policy functions make of them with
// a table of expected answers. Each table row passes through Story, then UnitStatusOf and
// DecideAtScan with the same policy, so status and decision are judged on the same input. The
// remaining tests cover the reference run a jig owes, the start of the current shift, and the
// policy's trip through text rows and back. The histories are built in memory from this fixed
// time, so the table needs no database.
const QDateTime T0 = QDateTime::fromString(QStringLiteral("2026-12-21T08:00:00+01:00"), Qt::ISODate);

// A story in letters, oldest first: P a passed run, F a failed one, I an incomplete one, R a
// repair; S scrapped at the end, * a reference unit.
TUnitHistory Story(const char* events) {
    // The position of a letter gives both its time and its id, one step being 600 seconds. "FFFR"
    // becomes run-0, run-1 and run-2 at 08:00, 08:10 and 08:20, then repair-3 at 08:30.
    TUnitHistory history;
    history.serialNumber = QStringLiteral("LR-1");
    int n = 0;
    for (const char* e = events; *e; ++e, ++n) {
        const QDateTime at = T0.addSecs(600 * n);
        // Stays null for letters that are not runs, which sends them on to the branches below.
        const char* verdict = *e == 'P' ? "PASS" : *e == 'F' ? "FAIL" : *e == 'I' ? "INCOMPLETE" : nullptr;
        if (verdict) {
            THistoryRun run;
            run.runId = QStringLiteral("run-%1").arg(n);
            run.started = at;
            run.station = QStringLiteral("bench-1:COM1");
            run.verdict = QString::fromLatin1(verdict);
            history.runs.push_back(run);
        } else if (*e == 'R') {
            TRepair repair;
            repair.id = QStringLiteral("repair-%1").arg(n);
            repair.serialNumber = history.serialNumber;
            // A repair belongs to the latest run before it, whatever that run's verdict; an R with
            // no run ahead of it gets an empty id.
            repair.failedRunId = history.runs.empty() ? QString() : history.runs.back().runId;
            repair.code = QStringLiteral("R12");
            repair.technician = QStringLiteral("tom");
            repair.at = at;
            history.repairs.push_back(repair);
        } else if (*e == 'S') {
            history.scrap =
                TScrap{QStringLiteral("scrap-1"),       history.serialNumber,       QStringLiteral("eve"),
                       QStringLiteral("cracked board"), QStringLiteral("repair-1"), at};
        } else if (*e == '*') {
            // Only sets a flag, so the star may stand anywhere in the story.
            history.referenceUnit = true;
        }
    }
    return history;
}

// One row of the table: the story and three policy settings go in, the last three fields are
// expected. Rows are filled by position, so a field added or moved here changes the meaning of
// every row below.
struct TCase {
    const char* story;
    // Zero switches the limit off: "FFF" with 0 stays "failed 3 times" and may be tested again.
    int failsBeforeRework;
    PassedAgain passedAgain;
    // Zero switches this limit off as well: "FRFRF" is refused with 2 and allowed with 0.
    int repairsBeforeScrap;
    const char* status;
    TScanDecision::Kind decision;
    const char* words; // part of what the run column says
};

class PolicyDecision : public ::testing::TestWithParam<TCase> {};

TEST_P(PolicyDecision, StatusAndDecision) {
    const TCase& c = GetParam();
    TRetestPolicy policy;
    policy.failsBeforeRework = c.failsBeforeRework;
    policy.passedAgain = c.passedAgain;
    policy.repairsBeforeScrap = c.repairsBeforeScrap;
    const TUnitHistory history = Story(c.story);
    // Status and decision are checked apart because one does not follow from the other: "FRFRF"
    // with two repairs allowed reads "failed once" and is still refused.
    EXPECT_EQ(UnitStatusText(UnitStatusOf(history, policy)), QString::fromLatin1(c.status));
    // The last argument says that the jig's reference run is done, which keeps that rule out of
    // these cases.
    const TScanDecision decision = DecideAtScan(history, policy, true);
    EXPECT_EQ(decision.kind, c.decision) << decision.words.toStdString();
    EXPECT_TRUE(decision.words.contains(QString::fromLatin1(c.words))) << decision.words.toStdString();
}

// Short names that keep a table row on one line. Refuse, Warn and Allow are settings of the
// policy; Allowed, Warned and Refused are outcomes of a scan.
constexpr auto Refuse = PassedAgain::Refuse;
constexpr auto Warn = PassedAgain::Warn;
constexpr auto Allow = PassedAgain::Allow;
constexpr auto Allowed = TScanDecision::Allowed;
constexpr auto Warned = TScanDecision::Warned;
constexpr auto Refused = TScanDecision::Refused;

// Rows mostly come in pairs that differ in one thing, so a failing row points at one rule. In
// "FFIIF" the incomplete runs neither add to the count nor reset it, and the third F reaches the
// limit of 3. "FRFR" is allowed where "FRFRF" is not, because only a failure after the last
// permitted repair leads to scrap. The star outranks three failures that would otherwise mean
// rework.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyDecision,
    ::testing::Values(TCase{"", 3, Warn, 3, "new", Allowed, "New unit"},
                      TCase{"F", 3, Warn, 3, "failed once", Allowed, "to rework after 3"},
                      TCase{"FF", 3, Warn, 3, "failed 2 times", Allowed, "Retest"},
                      TCase{"FFF", 3, Warn, 3, "in rework", Refused, "to rework"},
                      // An incomplete run is no failure of the unit.
                      TCase{"FFIIF", 3, Warn, 3, "in rework", Refused, "failed 3 times"},
                      TCase{"FFI", 3, Warn, 3, "failed 2 times", Allowed, "Retest"},
                      TCase{"FFF", 0, Warn, 3, "failed 3 times", Allowed, "Retest"},
                      // A repair starts the count again, and the next run retests it.
                      TCase{"FFFR", 3, Warn, 3, "repaired", Allowed, "after repair R12 by tom"},
                      TCase{"FFFRF", 3, Warn, 3, "failed once", Allowed, "Retest"},
                      TCase{"FFFRFFF", 3, Warn, 3, "in rework", Refused, "to rework"},
                      // Passed, then tested again: as the line says.
                      TCase{"FP", 3, Refuse, 3, "passed", Refused, "does not test a passed unit again"},
                      TCase{"FP", 3, Warn, 3, "passed", Warned, "tests a passed unit again"},
                      TCase{"P", 3, Allow, 3, "passed", Allowed, "passed on"},
                      TCase{"PI", 3, Refuse, 3, "passed", Refused, "passed on"},
                      // Repaired as often as the line allows and failed again: scrap.
                      TCase{"FRFRF", 3, Warn, 2, "failed once", Refused, "to scrap"},
                      TCase{"FRFR", 3, Warn, 2, "repaired", Allowed, "after repair"},
                      TCase{"FRFRF", 3, Warn, 0, "failed once", Allowed, "Retest"},
                      TCase{"FFS", 3, Allow, 3, "scrapped", Refused, "scrapped on"},
                      TCase{"FFF*", 3, Refuse, 3, "reference", Allowed, "stays out of the yield"}));

// The reference unit has to be exempt: if it also waited for the reference run, that run could
// never be made.
TEST(ReferenceEveryShift, AUnitWaitsForTheJigsReferenceRunButAReferenceUnitDoesNot) {
    TRetestPolicy policy;
    policy.referenceEveryShift = true;
    EXPECT_EQ(DecideAtScan(Story(""), policy, false).kind, TScanDecision::Refused);
    EXPECT_TRUE(DecideAtScan(Story(""), policy, false).words.contains("reference unit first"));
    EXPECT_EQ(DecideAtScan(Story(""), policy, true).kind, TScanDecision::Allowed);
    EXPECT_EQ(DecideAtScan(Story("*"), policy, false).kind, TScanDecision::Allowed);
}

// Runs on the policy's default shift starts, so changing those defaults can change the expected
// times here.
TEST(ShiftStart, IsTheLastStartAtOrBeforeNowAndYesterdaysLastBeforeTheFirst) {
    TRetestPolicy policy;
    const auto at = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    };
    // A start counts from its very second, so 06:00:00 already belongs to the new shift.
    EXPECT_EQ(ShiftStartOf(policy, at("2026-12-21T06:00:00+01:00")), at("2026-12-21T06:00:00+01:00"));
    EXPECT_EQ(ShiftStartOf(policy, at("2026-12-21T13:59:59+01:00")), at("2026-12-21T06:00:00+01:00"));
    EXPECT_EQ(ShiftStartOf(policy, at("2026-12-21T23:30:00+01:00")), at("2026-12-21T22:00:00+01:00"));
    // 05:00 lies before the day's first start, so the answer moves to the previous date, 22:00 on
    // the 20th.
    EXPECT_EQ(ShiftStartOf(policy, at("2026-12-21T05:00:00+01:00")), at("2026-12-20T22:00:00+01:00"));
}

// Four rows are good but untidy and two are bad, to show that a bad row is reported without
// spoiling the others. Spaces around a number, a capital in a word and an hour of one digit are
// all accepted.
TEST(PolicyRows, ReadAsWrittenAndRefuseWhatDoesNotRead) {
    QStringList problems;
    const TRetestPolicy policy = RetestPolicyFromRows({{"fails_before_rework", " 2 "},
                                                       {"passed_again", "Refuse"},
                                                       {"repairs_before_scrap", "-1"},
                                                       {"reference_every_shift", "yes"},
                                                       {"shift_starts", "22:00 6:00"},
                                                       {"fails_before_scrap", "4"}},
                                                      &problems);
    EXPECT_EQ(policy.failsBeforeRework, 2);
    EXPECT_EQ(policy.passedAgain, PassedAgain::Refuse);
    // Compared with a fresh policy rather than a number, so the test holds when the default
    // changes.
    EXPECT_EQ(policy.repairsBeforeScrap, TRetestPolicy().repairsBeforeScrap); // -1 refused
    EXPECT_TRUE(policy.referenceEveryShift);
    ASSERT_EQ(policy.shiftStarts.size(), 2u);
    // The row names 22:00 first; the starts come out sorted.
    EXPECT_EQ(policy.shiftStarts[0], QTime(6, 0));
    // Stops the test unless there are exactly two problems, since the next line reads both by
    // index. Either order is accepted.
    ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].contains("fails_before_scrap") || problems[1].contains("fails_before_scrap"));
    // Written back, the rows read as the same policy.
    QStringList none;
    const TRetestPolicy again = RetestPolicyFromRows(RetestPolicyRows(policy), &none);
    EXPECT_TRUE(none.isEmpty());
    // Comparing the rows covers every setting that is written out, including one added later.
    EXPECT_EQ(RetestPolicyRows(again), RetestPolicyRows(policy));
    // Nothing, no number, a number beyond the accepted range and a fraction each have to give a
    // problem text.
    for (const char* bad : {"", "x", "1001", "3.5"})
        EXPECT_FALSE(RetestPolicyValueProblem("fails_before_rework", QString::fromLatin1(bad)).isEmpty())
            << bad;
    for (const char* bad : {"", "25:00", "6h"})
        EXPECT_FALSE(RetestPolicyValueProblem("shift_starts", QString::fromLatin1(bad)).isEmpty()) << bad;
}
} // namespace
