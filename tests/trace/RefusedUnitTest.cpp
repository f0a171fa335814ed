// The run column at the scan: the unit's history from the bench's records, a unit the line's
// policy refuses shown in words and not saved as a test of it, a supervisor's override kept with
// the run, and a retest after a repair linked to the repair.
#include "GeneratedRuns.h"
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/OverrideDialog.h"
#include "app/RunPanel.h"
#include "app/SaveTestRecord.h"
#include "app/UnitCheck.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/UnitRecords.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Plays an operator at the station's main window while the unit's past lies in a bench record file
// in the test's folder. Earlier writes that past and has to run before the serial number is
// entered, because the look-up answers from what is stored by then. Scan types the number and
// waits for the panel's Check to answer; Save then goes through the same interactive path as the
// station. Stored reads the run back from the file over its own connection, so the tests judge
// what was written and not what the window claims.
const QString Serial = QStringLiteral("LR-0042");

class RefusedUnit : public StationTest {
  protected:
    // The prompts answer inside the call instead of opening a window, so a save runs through
    // without anyone at the screen.
    RefusedUnit() {
        QDir().mkpath(dir.Path("records"));
        jig.Prompts.askFolder = [this](QWidget*, const QString&, auto answer) {
            answer(dir.Path("records"));
        };
        jig.Prompts.confirmIncomplete = [](QWidget*, const QString&, auto answer) { answer(true); };
    }
    // The folder prompt holds a pointer to this fixture, so the prompts are emptied before the
    // fixture goes.
    ~RefusedUnit() override { jig.Prompts = {}; }

    // Earlier runs of the unit in the bench's file, as other days left them.
    void Earlier(int fails, bool repaired) {
        TRecordConnection bench;
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(dir.Path(DefaultRecordsDatabase), &error)) << error.toStdString();
        // With three failures the runs start 0, 600 and 1200 seconds after this time and the
        // repair follows at 3600. More than six failures would no longer all lie before the
        // repair.
        const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
        for (int n = 0; n < fails; ++n) {
            // A chance of 100 makes the run fail for certain, as Pick(100) gives at most 99.
            TRun run = generator.One(ModelLarch, Serial, t0.addSecs(600 * n), 100);
            // Replaces the generated id with one the repair below can name: after three failures
            // it refers to earlier-2. A repaired unit therefore needs at least one failure.
            run.id = QStringLiteral("earlier-%1").arg(n);
            ASSERT_EQ(StoreRun(bench.Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
        }
        if (!repaired) return;
        TRepair repair{QStringLiteral("repair-1"),
                       Serial,
                       QStringLiteral("earlier-%1").arg(fails - 1),
                       QStringLiteral("R12"),
                       QStringLiteral("keypad"),
                       QStringLiteral("tom"),
                       QString(),
                       QStringLiteral("bench-9:repair"),
                       t0.addSecs(3600)};
        ASSERT_EQ(StoreRepair(bench.Db(), repair, false, &error), StoreOutcome::Stored)
            << error.toStdString();
    }
    TRunPanel& Panel() { return *jig.MF_Form_MainForm->RunPanel; }
    void Scan() {
        Identity(jig, 3, 2, 3);
        Panel().SerialNumber->setFocus();
        QTest::keyClicks(Panel().SerialNumber, Serial);
        QTest::keyClick(Panel().SerialNumber, Qt::Key_Return);
        // The look-up finishes some time after Enter, so wait up to ten seconds for its answer;
        // then let pending events run before a test reads the labels.
        ASSERT_TRUE(WaitFor([&] { return Panel().Check->Answer() != nullptr; }, 10000));
        QCoreApplication::processEvents();
    }
    // Starts from false, so a save that never reports back counts as not saved.
    bool Save() {
        bool saved = false;
        SaveTestRecordInteractive(jig, jig.MF_Form_MainForm, [&](bool ok) { saved = ok; });
        return saved;
    }
    // Empty when the file does not open as well as when the run is not in it. It asks for the
    // current run's id, so the earlier runs cannot pass for it.
    std::optional<TRun> Stored() {
        TRecordConnection bench;
        QString error;
        if (!bench.OpenBenchFile(dir.Path(DefaultRecordsDatabase), &error)) return std::nullopt;
        return LoadRun(bench.Db(), jig.Run.Current()->Run().id, &error);
    }

    TRunGenerator generator;
};
} // namespace

TEST_F(RefusedUnit, IsShownInWordsAndSavedOnlyWithASupervisorsOverride) {
    Earlier(3, false);
    Scan();
    const QString shown = Panel().UnitHistory->text();
    EXPECT_TRUE(shown.contains("Unit LR-0042: in rework")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Refused, to rework")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("this bench's records")) << shown.toStdString();
    EXPECT_TRUE(Panel().UnitEvents->text().contains("FAIL")) << Panel().UnitEvents->text().toStdString();
    EXPECT_TRUE(Panel().UnitHistory->isVisibleTo(&Panel()));
    EXPECT_TRUE(Panel().Override->isVisible());

    // Refused: not saved, no record file, no run in the database; the run goes on.
    EXPECT_FALSE(Save());
    // Guards the back() below, which needs at least one box.
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.contains("not saved as a test of unit LR-0042"))
        << boxes.back().text.toStdString();
    EXPECT_TRUE(QDir(dir.Path("records")).entryList({"*.json"}, QDir::Files).isEmpty());
    EXPECT_FALSE(Stored());
    EXPECT_FALSE(jig.Run.IsSaved());

    QString asked;
    // Takes the place of the override dialog and notes the refusal it was given, so the test can
    // see that the supervisor is told what is being overridden.
    Panel().askOverride = [&](const QString& refusal) -> std::optional<TOverride> {
        asked = refusal;
        return TOverride{QStringLiteral("Sam Supervisor"), QStringLiteral("engineering sample")};
    };
    QTest::mouseClick(Panel().Override, Qt::LeftButton);
    EXPECT_TRUE(asked.contains("to rework"));
    EXPECT_TRUE(Panel().UnitHistory->text().contains("Overridden by Sam Supervisor: engineering sample"));
    EXPECT_FALSE(Panel().Override->isVisible());
    ASSERT_TRUE(Save());
    const std::optional<TRun> stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->context.overrideBy, "Sam Supervisor");
    EXPECT_EQ(stored->context.overrideReason, "engineering sample");
    // The override lets the run be saved but leaves the unit's status as it was at the scan.
    EXPECT_EQ(stored->context.unitStatus, "in rework");
}

// The same three failures as in the refused case; only the repair after them differs, so it alone
// lifts the refusal, with no override kept.
TEST_F(RefusedUnit, ARetestAfterARepairIsAllowedAndLinkedToTheRepair) {
    Earlier(3, true);
    Scan();
    const QString shown = Panel().UnitHistory->text();
    EXPECT_TRUE(shown.contains("Unit LR-0042: repaired")) << shown.toStdString();
    EXPECT_TRUE(Panel().UnitEvents->text().contains("repair R12 by tom"))
        << Panel().UnitEvents->text().toStdString();
    EXPECT_FALSE(Panel().Override->isVisible());
    ASSERT_TRUE(Save());
    const std::optional<TRun> stored = Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->context.repairId, "repair-1");
    EXPECT_TRUE(stored->context.overrideBy.isEmpty());
}

TEST_F(RefusedUnit, ASaveBeforeTheAnswerFollowsWhatTheBenchKnows) {
    Earlier(3, false);
    Identity(jig, 3, 2, 3);
    // Typed without Enter and saved at once: the look-up has not begun.
    jig.Run.SetSerialNumber(Serial);
    // No scan has answered yet, so the save has to reach the refusal without one.
    EXPECT_FALSE(Save());
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.contains("Refused, to rework")) << boxes.back().text.toStdString();
}

TEST_F(RefusedUnit, IsLookedUpWhileKeysArePressedWithoutEnter) {
    Earlier(3, false);
    Identity(jig, 3, 2, 3);
    Panel().SerialNumber->setFocus();
    QTest::keyClicks(Panel().SerialNumber, Serial);
    // Key reports faster than the wait after the last keystroke: the look-up is not put off by them.
    QElapsedTimer clock;
    clock.start();
    // Ends at the answer or after ten seconds. If each key report restarted the wait, reports
    // every 100 ms would hold the look-up off until the time ran out.
    while (!Panel().Check->Answer() && clock.elapsed() < 10000) {
        PressAndRelease(jig, RxLarchKeyReport, {5});
        QTest::qWait(100);
    }
    // Tells an answer from a loop that merely ran out of time.
    ASSERT_NE(Panel().Check->Answer(), nullptr);
    EXPECT_TRUE(Panel().UnitHistory->text().contains("Refused, to rework"));
}
