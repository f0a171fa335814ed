// The line's yields over a bench's file, from small stories of a few units: what counts as a
// unit's first, second and final pass, where a unit is counted, what the period leaves in and
// out, the reference units' runs kept out, and a failed unit passing its retest with or without a
// repair between.
#include "GeneratedRuns.h"
#include "YieldFiguresText.h"
#include "records/RecordConnection.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/UnitRecords.h"
#include "records/UnitYield.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Station names given to the stored runs. The expected rows list bench-1 before bench-2 on the
// same day, so renaming them can change which row a check lands on.
const QString Bench1 = QStringLiteral("bench-1:COM1");
const QString Bench2 = QStringLiteral("bench-2:COM1");

// The time has a fixed offset of 3600 seconds, so a run falls on the same calendar day whatever
// zone the test machine is in. The period cases depend on that, since they tell the 20th, 21st and
// 22nd apart.
QDateTime At(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(3600));
}

// A bench's file and the runs, repairs and reference units of a story.
class TStory {
  public:
    // EXPECT is used because gtest's fatal ASSERT macros return from the function and so can't
    // stand in a constructor. The same holds for the helpers here that return a value.
    TStory() {
        QString error;
        EXPECT_TRUE(db.OpenBenchFile(dir.filePath(QStringLiteral("bench.sqlite")), &error))
            << error.toStdString();
    }

    // Builds a run without storing it, so a caller can still change it before Store. The failing
    // name matters only for a Fail verdict; for Pass and Incomplete it is ignored, which is why a
    // case may hand in an empty one.
    TRun Run(const QString& serial, const QDateTime& at, Verdict verdict, const QString& station = Bench1,
             const QString& failing = QStringLiteral("Key 5"), int32_t model = ModelLarch) {
        TRun run = generator.One(model, serial, at, 0);
        run.station = station;
        // Every step's result is overwritten, so the verdict depends on the arguments alone and
        // not on what the generator produced.
        for (TRunStep& step : run.steps) {
            step.result = StepResult::Passed;
            if (verdict == Verdict::Fail && step.name == failing) step.result = StepResult::Failed;
        }
        // One untested step among passed ones is enough for an incomplete run. The last step is
        // taken, so the run needs at least one step.
        if (verdict == Verdict::Incomplete) run.steps.back().result = StepResult::Untested;
        // Guards the stories themselves: a failing name that matches no step of the model would
        // leave every step passed, and the run would not be the fail that the story counts on.
        EXPECT_EQ(VerdictOf(run), verdict) << failing.toStdString();
        return run;
    }
    // Hands the run back so that a story can pass it on to Repair, which needs its id and serial
    // number.
    TRun Store(TRun run) {
        QString error;
        EXPECT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
        return run;
    }
    TRun Stored(const QString& serial, const QDateTime& at, Verdict verdict, const QString& station = Bench1,
                const QString& failing = QStringLiteral("Key 5"), int32_t model = ModelLarch) {
        return Store(Run(serial, at, verdict, station, failing, model));
    }
    // Ties the repair to the failed run by serial and id, while its time is chosen separately. A
    // repair can therefore name an early fail and still be dated after a later one, which one of
    // the retest cases does.
    void Repair(const TRun& failed, const QDateTime& at) {
        // The values are matched to the fields by position, and several neighbours are strings, so
        // two swapped ones would still compile.
        TRepair repair{NewRunId(),
                       failed.serialNumber,
                       failed.id,
                       QStringLiteral("R12"),
                       QStringLiteral("C17"),
                       QStringLiteral("anna"),
                       QString(),
                       QStringLiteral("repair-1:repair"),
                       at};
        QString error;
        EXPECT_EQ(StoreRepair(db.Db(), repair, false, &error), StoreOutcome::Stored) << error.toStdString();
    }
    // Puts the serial on the list of reference units in this story's file. It changes no run;
    // compare the context flag, which marks a single run.
    void Reference(const QString& serial) {
        QString error;
        EXPECT_TRUE(AddReferenceUnit(db.Db(), serial, QStringLiteral("mira"), &error)) << error.toStdString();
    }

    // Declared before the connection on purpose of order: members are destroyed in reverse, so the
    // connection goes first and the directory with its file is removed afterwards.
    QTemporaryDir dir;
    TRecordConnection db;
    TRunGenerator generator;
};

// Both days belong to the period, so Days(21, 21) takes the whole of the 21st and nothing of the
// 22nd. The station is left unset, which takes in all benches.
TRunFilter Days(int from, int to) {
    TRunFilter filter;
    filter.fromDay = QDate(2026, 12, from).toString(Qt::ISODate);
    filter.toDay = QDate(2026, 12, to).toString(Qt::ISODate);
    return filter;
}

std::string Figures(const TYieldCounts& c, int referenceRuns) {
    return (YieldFiguresText(c) + QStringLiteral(" | reference runs %1").arg(referenceRuns)).toStdString();
}
} // namespace

// Each story runs against its own filter and is compared as one line of text. The cases fix these
// rules: first means the unit's first complete run passed, second means one of its first two did,
// and final means its last complete run in the period did. A unit that passes at once thus counts
// as a second pass too.
TEST(UnitYield, UnitsPassFirstSecondOrFinallyAsTheirRunsSay) {
    const auto u = QStringLiteral("L-1");
    const struct {
        const char* name;
        std::function<void(TStory&)> story;
        TRunFilter filter;
        const char* figures;
    } cases[] = {
        {"failed twice, repaired, passed",
         [&](TStory& s) {
             // The three runs give one unit. Its first two complete runs failed, so first and
             // second stay 0, and the run at 10:00 makes final 1. The repair adds nothing to the
             // run count.
             s.Stored(u, At(21, 8), Verdict::Fail);
             const TRun second = s.Stored(u, At(21, 9), Verdict::Fail);
             s.Repair(second, At(21, 9, 30));
             s.Stored(u, At(21, 10), Verdict::Pass);
         },
         Days(21, 21), "runs 3 pass 1 fail 2 incomplete 0 | units 1 first 0 second 0 final 1 undecided 0"},
        {"passed at the second run",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail);
             s.Stored(u, At(21, 9), Verdict::Pass);
         },
         Days(21, 21), "runs 2 pass 1 fail 1 incomplete 0 | units 1 first 0 second 1 final 1 undecided 0"},
        {"passed, then failed when tested again",
         [&](TStory& s) {
             // The later fail takes away only the final pass; first and second, once earned at
             // 8:00, stay at 1.
             s.Stored(u, At(21, 8), Verdict::Pass);
             s.Stored(u, At(21, 9), Verdict::Fail);
         },
         Days(21, 21), "runs 2 pass 1 fail 1 incomplete 0 | units 1 first 1 second 1 final 0 undecided 0"},
        {"an incomplete run is no first run",
         [&](TStory& s) {
             // The incomplete run is counted among the runs but takes no place in the unit's
             // order, so the pass at 9:00 is its first complete run.
             s.Stored(u, At(21, 8), Verdict::Incomplete);
             s.Stored(u, At(21, 9), Verdict::Pass);
         },
         Days(21, 21), "runs 2 pass 1 fail 0 incomplete 1 | units 1 first 1 second 1 final 1 undecided 0"},
        {"only incomplete runs in the period: counted apart",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Incomplete);
             s.Stored(u, At(21, 9), Verdict::Incomplete);
             // Lies outside the period, so it neither adds a run nor decides the unit, which stays
             // undecided with units at 0.
             s.Stored(u, At(22, 9), Verdict::Pass);
         },
         Days(21, 21), "runs 2 pass 0 fail 0 incomplete 2 | units 0 first 0 second 0 final 0 undecided 1"},
        {"a fail before the period makes the retest in it no first pass",
         [&](TStory& s) {
             // Not counted as a run of the period, yet it takes the first place in the unit's
             // history. The pass on the 21st is then the second complete run: first 0, second 1.
             s.Stored(u, At(20, 8), Verdict::Fail);
             s.Stored(u, At(21, 8), Verdict::Pass);
         },
         Days(21, 21), "runs 1 pass 1 fail 0 incomplete 0 | units 1 first 0 second 1 final 1 undecided 0"},
        {"a pass after the period is not seen",
         [&](TStory& s) {
             // History is looked up backwards but not forwards: the retest on the 22nd would make
             // second and final 1 if it were seen.
             s.Stored(u, At(21, 8), Verdict::Fail);
             s.Stored(u, At(22, 8), Verdict::Pass);
         },
         Days(21, 21), "runs 1 pass 0 fail 1 incomplete 0 | units 1 first 0 second 0 final 0 undecided 0"},
        {"the same serial of another model is another unit",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail);
             // Units are told apart by model and serial together. Were the serial enough, this
             // pass would be the second run of one unit and first would be 0 instead of 1.
             s.Stored(u, At(21, 9), Verdict::Pass, Bench1, QString(), ModelCedar);
         },
         Days(21, 21), "runs 2 pass 1 fail 1 incomplete 0 | units 2 first 1 second 1 final 1 undecided 0"},
        {"a station's yield knows the unit's runs elsewhere",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail, Bench1);
             s.Stored(u, At(21, 9), Verdict::Pass, Bench2);
         },
         [] {
             TRunFilter f = Days(21, 21);
             // The station narrows which runs are counted, not the history that ranks them. The
             // fail on the other bench is missing from the runs, but still makes this pass a
             // second one.
             f.station = Bench2;
             return f;
         }(),
         "runs 1 pass 1 fail 0 incomplete 0 | units 1 first 0 second 1 final 1 undecided 0"},
        {"no period: every run",
         [&](TStory& s) {
             // With neither day set there are no bounds, so the runs of the 20th and the 22nd both
             // count and form one unit's story.
             s.Stored(u, At(20, 8), Verdict::Fail);
             s.Stored(u, At(22, 8), Verdict::Pass);
         },
         TRunFilter{}, "runs 2 pass 1 fail 1 incomplete 0 | units 1 first 0 second 1 final 1 undecided 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case; the cases share one serial, and runs left over from an earlier
        // case would shift the order of the next.
        TStory story;
        c.story(story);
        QString error;
        const std::optional<TUnitYield> yield = UnitYieldOf(story.db.Db(), c.filter, &error);
        ASSERT_TRUE(yield) << error.toStdString();
        EXPECT_EQ(Figures(yield->total, yield->referenceRuns),
                  std::string(c.figures) + " | reference runs 0");
    }
}

// Two ways of being a reference run are covered: the serial is on the list, or the run's own
// context says so. On the 21st that makes three, two of REF-1 and one of REF-2, leaving the passes
// of L-1 and REF-2 as the two counted runs.
TEST(UnitYield, ReferenceUnitsRunsAreInNoFigureAndCountedApart) {
    TStory story;
    story.Stored(QStringLiteral("L-1"), At(21, 8), Verdict::Pass);
    // One of the line's reference units: every run of it, whatever its context says.
    story.Reference(QStringLiteral("REF-1"));
    story.Stored(QStringLiteral("REF-1"), At(21, 7), Verdict::Fail);
    story.Stored(QStringLiteral("REF-1"), At(21, 9), Verdict::Pass);
    // A unit that was a reference unit when it was tested, no longer on the list.
    TRun checked = story.Run(QStringLiteral("REF-2"), At(21, 7, 30), Verdict::Fail);
    // Set between building and storing, as the flag has to be in the stored run. REF-2 is never
    // put on the list here, so the flag alone keeps this run out, and only this run.
    checked.context.referenceUnit = true;
    story.Store(checked);
    story.Stored(QStringLiteral("REF-2"), At(21, 10), Verdict::Pass);
    // Out of the period: not counted at all.
    story.Stored(QStringLiteral("REF-1"), At(22, 7), Verdict::Pass);

    QString error;
    const std::optional<TUnitYield> yield = UnitYieldOf(story.db.Db(), Days(21, 21), &error);
    ASSERT_TRUE(yield) << error.toStdString();
    // REF-2's run after its reference run is a unit's first.
    EXPECT_EQ(Figures(yield->total, yield->referenceRuns),
              "runs 2 pass 2 fail 0 incomplete 0 | units 2 first 2 second 2 final 2 undecided 0 | reference "
              "runs 3");
    // The reference runs include two fails, so a step listed here would mean that one of them had
    // leaked into the figures.
    EXPECT_TRUE(yield->total.mostFailed.empty());
    const std::optional<TRetests> retests = RetestsOf(story.db.Db(), Days(21, 21), &error);
    ASSERT_TRUE(retests) << error.toStdString();
    EXPECT_EQ(retests->referenceRuns, 3);
    EXPECT_EQ(retests->total.runs, 2);
    // REF-1 and REF-2 each fail and then pass on the 21st, which would count as two retested fails
    // if reference runs were not left out here as well.
    EXPECT_EQ(retests->total.retestedFails, 0);
}

// Runs are counted where and when they took place, but a unit and its passes go to the row of its
// first run. L-1 starts on bench 2 on the 21st, so that row gets its final pass, although the
// passing run was on bench 1 a day later.
TEST(UnitYield, AUnitCountsUnderTheDayAndStationOfItsFirstRunInThePeriod) {
    TStory story;
    story.Stored(QStringLiteral("L-1"), At(21, 8), Verdict::Fail, Bench2, QStringLiteral("Key 7"));
    story.Stored(QStringLiteral("L-1"), At(21, 9), Verdict::Fail, Bench1, QStringLiteral("Key 7"));
    story.Stored(QStringLiteral("L-1"), At(22, 9), Verdict::Pass, Bench1);
    story.Stored(QStringLiteral("L-2"), At(21, 10), Verdict::Fail, Bench1, QStringLiteral("Key 5"));
    QString error;
    const std::optional<TUnitYield> yield = UnitYieldOf(story.db.Db(), Days(21, 22), &error);
    ASSERT_TRUE(yield) << error.toStdString();
    // A row exists for a day and station that had runs even if no unit began there: the 22nd has
    // one passed run and 0 units. Rows come by day, then station.
    ASSERT_EQ(yield->rows.size(), 3u);
    const struct {
        const char* day;
        const QString& station;
        const char* figures;
        const char* mostFailed;
    } rows[] = {
        {"2026-12-21", Bench1,
         "runs 2 pass 0 fail 2 incomplete 0 | units 1 first 0 second 0 final 0 undecided 0", "Key 5 Key 7"},
        {"2026-12-21", Bench2,
         "runs 1 pass 0 fail 1 incomplete 0 | units 1 first 0 second 0 final 1 undecided 0", "Key 7"},
        {"2026-12-22", Bench1,
         "runs 1 pass 1 fail 0 incomplete 0 | units 0 first 0 second 0 final 0 undecided 0", ""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const TUnitYieldRow& row = yield->rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.model, "Larch");
        EXPECT_EQ(row.day, rows[i].day);
        EXPECT_EQ(row.station, rows[i].station);
        EXPECT_EQ(Figures(row.counts, 0), std::string(rows[i].figures) + " | reference runs 0");
        QStringList failed;
        // Joins the step names in the order given, so the comparison checks order too. On bench 1
        // both steps failed once, and Key 5 is expected first although Key 7 failed an hour
        // earlier.
        for (const TStepFailures& step : row.counts.mostFailed)
            failed << step.step;
        EXPECT_EQ(failed.join(' '), rows[i].mostFailed);
    }
    // Over all rows the counts are added up before ordering: Key 7 failed twice, once on each
    // bench, and so comes ahead of Key 5 with one.
    ASSERT_EQ(yield->total.mostFailed.size(), 2u);
    EXPECT_EQ(yield->total.mostFailed[0].step, "Key 7");
    EXPECT_EQ(yield->total.mostFailed[0].count, 2);
}

// A fail is retested when the unit has a later complete run within the period, whatever that run's
// result. It passed without repair when that next complete run passed and no repair of the unit
// lies between the two.
TEST(UnitRetests, AFailThatPassesItsNextRunWithoutARepairIsCounted) {
    const auto u = QStringLiteral("L-1");
    const struct {
        const char* name;
        std::function<void(TStory&)> story;
        int retestedFails;
        int passedWithoutRepair;
    } cases[] = {
        {"fail, pass",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail);
             s.Stored(u, At(21, 9), Verdict::Pass);
         },
         1, 1},
        {"fail, repair, pass",
         [&](TStory& s) {
             s.Repair(s.Stored(u, At(21, 8), Verdict::Fail), At(21, 8, 30));
             s.Stored(u, At(21, 9), Verdict::Pass);
         },
         1, 0},
        {"fail, fail, pass: the second passes its retest",
         [&](TStory& s) {
             // The fail at 8:00 is retested by the one at 9:00, and that one by the pass at 10:00.
             // Both are retested, but only the second passed its retest: 2 and 1.
             s.Stored(u, At(21, 8), Verdict::Fail);
             s.Stored(u, At(21, 9), Verdict::Fail);
             s.Stored(u, At(21, 10), Verdict::Pass);
         },
         2, 1},
        {"a repair of the first fail recorded after the second",
         [&](TStory& s) {
             const TRun first = s.Stored(u, At(21, 8), Verdict::Fail);
             s.Stored(u, At(21, 9), Verdict::Fail);
             // The repair names the first run but is dated between the second fail and the pass.
             // It still counts as a repair before that pass, so the time decides and not the run
             // it names: 2 and 0.
             s.Repair(first, At(21, 9, 30));
             s.Stored(u, At(21, 10), Verdict::Pass);
         },
         2, 0},
        {"an incomplete run between",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail);
             // Skipped when looking for the next run, so the fail at 8:00 is paired with the pass
             // at 10:00.
             s.Stored(u, At(21, 9), Verdict::Incomplete);
             s.Stored(u, At(21, 10), Verdict::Pass);
         },
         1, 1},
        {"a fail not tested again",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Pass);
             s.Stored(u, At(21, 9), Verdict::Fail);
         },
         0, 0},
        {"a fail tested again only after the period",
         [&](TStory& s) {
             s.Stored(u, At(21, 8), Verdict::Fail);
             // Out of the period, so the fail counts as not tested again and gets no step entry
             // either.
             s.Stored(u, At(22, 9), Verdict::Pass);
         },
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStory story;
        c.story(story);
        QString error;
        const std::optional<TRetests> retests = RetestsOf(story.db.Db(), Days(21, 21), &error);
        ASSERT_TRUE(retests) << error.toStdString();
        EXPECT_EQ(retests->total.retestedFails, c.retestedFails);
        EXPECT_EQ(retests->total.passedWithoutRepair, c.passedWithoutRepair);
        // Every fail in these stories is at the default step, so there is one entry as soon as a
        // fail was retested, and none otherwise. The size check and the skip below keep steps[0]
        // from being read on an empty list.
        ASSERT_EQ(retests->total.steps.size(), c.retestedFails > 0 ? 1u : 0u);
        if (c.retestedFails == 0) continue;
        EXPECT_EQ(retests->total.steps[0].step, "Key 5");
        EXPECT_EQ(retests->total.steps[0].fails, c.retestedFails);
        EXPECT_EQ(retests->total.steps[0].passedWithoutRepair, c.passedWithoutRepair);
    }
}

// A retested fail belongs to the station where it failed, even if the retest ran elsewhere. The
// retest load is the runs less the units, with a unit counted only at the station of its first
// run.
TEST(UnitRetests, EachStationHasItsRetestLoadAndItsFlakySteps) {
    TStory story;
    // L-1 fails on bench 1 and passes on bench 2 untouched; L-2 fails twice on bench 1 and is
    // repaired; L-3 passes on bench 2 at once.
    story.Stored(QStringLiteral("L-1"), At(21, 8), Verdict::Fail, Bench1, QStringLiteral("Key 5"));
    story.Stored(QStringLiteral("L-1"), At(21, 9), Verdict::Pass, Bench2);
    story.Stored(QStringLiteral("L-2"), At(21, 8), Verdict::Fail, Bench1, QStringLiteral("Key 5"));
    story.Repair(
        story.Stored(QStringLiteral("L-2"), At(21, 9), Verdict::Fail, Bench1, QStringLiteral("Key 7")),
        At(21, 9, 30));
    story.Stored(QStringLiteral("L-2"), At(21, 10), Verdict::Pass, Bench1);
    story.Stored(QStringLiteral("L-3"), At(21, 8), Verdict::Pass, Bench2);
    QString error;
    const std::optional<TRetests> retests = RetestsOf(story.db.Db(), Days(21, 21), &error);
    ASSERT_TRUE(retests) << error.toStdString();
    ASSERT_EQ(retests->stations.size(), 2u);
    const TStationRetests& one = retests->stations[0];
    const TStationRetests& two = retests->stations[1];
    EXPECT_EQ(one.station, Bench1);
    // Bench 1 has one run of L-1 and three of L-2: 4 runs, 2 units, load 2. All three fails were
    // retested, and only L-1's passed with no repair.
    EXPECT_EQ(
        std::make_tuple(one.runs, one.units, one.RetestLoad(), one.retestedFails, one.passedWithoutRepair),
        std::make_tuple(4, 2, 2, 3, 1));
    // L-1's pass is a run here, but the unit is counted on bench 1, so L-3 is the one unit and the
    // load is 1.
    EXPECT_EQ(std::make_tuple(two.runs, two.units, two.RetestLoad(), two.retestedFails),
              std::make_tuple(2, 1, 1, 0));
    ASSERT_EQ(one.steps.size(), 2u);
    EXPECT_EQ(one.steps[0].step, "Key 5"); // failed twice, passed without repair once
    EXPECT_EQ(std::make_pair(one.steps[0].fails, one.steps[0].passedWithoutRepair), std::make_pair(2, 1));
    EXPECT_EQ(one.steps[1].step, "Key 7");
    EXPECT_EQ(std::make_pair(one.steps[1].fails, one.steps[1].passedWithoutRepair), std::make_pair(1, 0));
    // Six runs of three units, which equals the loads of the two stations, 2 and 1.
    EXPECT_EQ(retests->total.RetestLoad(), 3);
}

// A file of records version 3 (no context, repairs or reference units) reads as if those were
// empty; the file is not brought forward by a read.
TEST(UnitYield, AnOlderFileReadsAsIfItHadNoStory) {
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v3"));
    {
        db.setDatabaseName(dir.filePath(QStringLiteral("v3.sqlite")));
        ASSERT_TRUE(db.open());
        QString error;
        // Lays out the file at version 3 instead of going through TStory's connection, so that the
        // reads below meet the older layout.
        ASSERT_TRUE(PrepareRecordSchema(db, 3, &error)) << error.toStdString();
        TStory runs; // only for its runs
        for (const TRun& run : {runs.Run(QStringLiteral("L-1"), At(21, 8), Verdict::Fail),
                                runs.Run(QStringLiteral("L-1"), At(21, 9), Verdict::Pass)})
            ASSERT_EQ(StoreRun(db, run, false, &error), StoreOutcome::Stored) << error.toStdString();
        const std::optional<TUnitYield> yield = UnitYieldOf(db, Days(21, 21), &error);
        ASSERT_TRUE(yield) << error.toStdString();
        EXPECT_EQ(
            Figures(yield->total, yield->referenceRuns),
            "runs 2 pass 1 fail 1 incomplete 0 | units 1 first 0 second 1 final 1 undecided 0 | reference "
            "runs 0");
        const std::optional<TRetests> retests = RetestsOf(db, Days(21, 21), &error);
        ASSERT_TRUE(retests) << error.toStdString();
        // With no repairs to be found, the fail at 8:00 and the pass at 9:00 count as a retest
        // passed without repair.
        EXPECT_EQ(retests->total.passedWithoutRepair, 1);
        EXPECT_EQ(RecordSchemaVersionOf(db), 3);
        db.close();
    }
    // Qt wants no QSqlDatabase object to hold the connection when it is removed by name, so the
    // local one is emptied first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("v3"));
}
