// Record a Repair... in the Records dialog: a repair recorded against a failed run of the recent
// runs is stored once in the bench's records and shown in the table; one the records refuse is
// said in words in the form, which stays open, and nothing is stored.
#include "app/RepairEntry.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/RecentRunsBox.h"
#include "app/RecordsDialog.h"
#include "records/RecordConnection.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"
#include "records/UnitRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {
// Drives the repair form from stored runs to stored repairs. Each test saves its runs through the
// station's records before it builds the Records dialog, whose table then lists them; the form is
// filled by key clicks and its Record button pressed. What was stored is read back over a separate
// database connection, so those checks do not rest on what the window shows. Run ids tie the steps
// together: they find the table row, and they tell which run a repair belongs to.
class RepairEntryTest : public StationTest {
  protected:
    // Saved as the station saves a run: one step, whose result makes the verdict.
    TRun Saved(const QString& serial, StepResult result, int minute) {
        TRun run;
        run.id = NewRunId();
        run.serialNumber = serial;
        run.model = QStringLiteral("Cedar");
        run.operatorName = QStringLiteral("anna");
        run.station = QStringLiteral("bench-3:COM1");
        run.stationVersion = QStringLiteral("1.0.0");
        // The minute is padded to two digits, so 5 gives 08:05; it must stay within 0 to 59. A
        // higher minute makes a later run.
        run.started = RunTimeFromText(
            QStringLiteral("2026-12-22T08:%1:00.000+01:00").arg(minute, 2, 10, QLatin1Char('0')));
        run.ended = run.started.addSecs(240);
        TRunStep step;
        step.name = QStringLiteral("Key 1");
        step.cell = 1;
        step.result = result;
        step.at = run.started.addSecs(5);
        run.steps = {step};
        QString error;
        // EXPECT and not ASSERT, here and in Repairs: ASSERT returns without a value, which a
        // function with a result cannot do.
        EXPECT_TRUE(StationRecords().Store(run, &error)) << error.toStdString();
        return run;
    }

    std::vector<TRepair> Repairs(const QString& serial) {
        // Opens the default database file, so it sees the station's repairs only while a test
        // leaves that setting alone.
        TRecordConnection bench;
        QString error;
        EXPECT_TRUE(bench.OpenBenchFile(QString::fromLatin1(DefaultRecordsDatabase), &error))
            << error.toStdString();
        const std::optional<std::vector<TRepair>> repairs = ListRepairs(bench.Db(), serial, &error);
        EXPECT_TRUE(repairs) << error.toStdString();
        // A failed listing also comes back as an empty list, but the check above has already
        // failed the test by then.
        return repairs ? *repairs : std::vector<TRepair>();
    }

    // Relies on Runs() and the table having the same order, so that an index into one is a row of
    // the other. Gives -1 for a run that is not listed.
    static int RowOf(const TRecentRunsBox* box, const QString& runId) {
        for (size_t row = 0; row < box->Runs().size(); ++row)
            if (box->Runs()[row].runId == runId) return static_cast<int>(row);
        return -1;
    }

    static void Fill(TRepairEntry* entry, const QString& code, const QString& parts,
                     const QString& technician) {
        // Key clicks add to what a field holds, so the form should be new. An empty string types
        // nothing and leaves its field blank.
        QTest::keyClicks(entry->Code, code);
        QTest::keyClicks(entry->Parts, parts);
        QTest::keyClicks(entry->Technician, technician);
    }
};
} // namespace

TEST_F(RepairEntryTest, RepairOfAFailedRunIsStoredOnceAndShownInTheTable) {
    // Both runs have the same serial number, so the repair must be tied to the run and not just to
    // the unit.
    const TRun passed = Saved(QStringLiteral("CE-0042"), StepResult::Passed, 0);
    const TRun failed = Saved(QStringLiteral("CE-0042"), StepResult::Failed, 5);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    TRecentRunsBox* box = dialog.RecentRuns;

    // Only a failed run takes a repair.
    box->Table->selectRow(RowOf(box, passed.id));
    EXPECT_FALSE(box->RecordRepair->isEnabled());
    box->Table->selectRow(RowOf(box, failed.id));
    ASSERT_TRUE(box->RecordRepair->isEnabled());
    // The click is delivered before mouseClick returns, so a form run with exec() would hold the
    // test here.
    QTest::mouseClick(box->RecordRepair, Qt::LeftButton);
    ASSERT_TRUE(box->Entry);
    TRepairEntry* entry = box->Entry;
    // A form over the Records dialog, which stays where it was.
    EXPECT_EQ(entry->parentWidget(), &dialog);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(entry->Serial->text(), "CE-0042");
    EXPECT_TRUE(entry->FailedRun->text().contains(failed.id));

    Fill(entry, QStringLiteral(" R12 "), QStringLiteral("keypad membrane"), QStringLiteral("mira"));
    QTest::keyClicks(entry->Note, QStringLiteral("key 1 stuck"));
    QTest::mouseClick(entry->Record, Qt::LeftButton);
    // The form is still read after it has closed, so recording may hide it but not delete it at
    // once.
    EXPECT_FALSE(entry->isVisible());

    const std::vector<TRepair> repairs = Repairs(QStringLiteral("CE-0042"));
    // Exactly one: a click that stored the repair twice would fail here.
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].failedRunId, failed.id);
    // Typed as " R12 " with spaces around it, stored without them.
    EXPECT_EQ(repairs[0].code, "R12");
    EXPECT_EQ(repairs[0].parts, "keypad membrane");
    EXPECT_EQ(repairs[0].technician, "mira");
    EXPECT_EQ(repairs[0].note, "key 1 stuck");

    // Looked up again, as the row from before the recording may no longer be the right one.
    const int row = RowOf(box, failed.id);
    ASSERT_GE(row, 0);
    EXPECT_EQ(box->Table->item(row, TRecentRunsBox::RepairColumn)->text(), "R12 by mira");
    // The passed run of the same unit must not show the repair.
    EXPECT_EQ(box->Table->item(RowOf(box, passed.id), TRecentRunsBox::RepairColumn)->text(), "");
    // Still the run the technician chose.
    ASSERT_TRUE(box->Selected());
    EXPECT_EQ(box->Selected()->runId, failed.id);
}

TEST_F(RepairEntryTest, RefusedRepairIsSaidInTheFormAndNothingIsStored) {
    const TRun passed = Saved(QStringLiteral("CE-0001"), StepResult::Passed, 0);
    const TRun failed = Saved(QStringLiteral("CE-0002"), StepResult::Failed, 1);
    const TRun ofScrap = Saved(QStringLiteral("CE-0003"), StepResult::Failed, 2);
    QString error;
    // CE-0003 has a failed run, so only the scrapping stands in the way of its repair.
    ASSERT_TRUE(StationRecords().StoreScrap(
        {NewRunId(), "CE-0003", "mira", "cracked housing", "bench-3:repair", QDateTime::currentDateTime()},
        &error))
        << error.toStdString();

    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    // Each case breaks one rule and keeps the rest: a run that passed, no technician, a code of
    // spaces only, a scrapped unit. The message can then come only from that rule.
    const struct {
        const TRun& run;
        const char* code;
        const char* technician;
        const char* says;
    } cases[] = {
        {passed, "R12", "mira", "did not fail"},
        {failed, "R12", "", "give the technician's name"},
        {failed, "  ", "mira", "give the repair code"},
        {ofScrap, "R12", "mira", "was scrapped"},
    };
    for (const auto& c : cases) {
        const int row = RowOf(dialog.RecentRuns, c.run.id);
        ASSERT_GE(row, 0);
        // Built directly, since the dialog's button is disabled for a passed run. Being a local,
        // the form is destroyed at the end of each turn, before its parent dialog, and so is not
        // deleted twice.
        TRepairEntry entry(dialog.RecentRuns->Runs()[static_cast<size_t>(row)], &dialog);
        entry.show();
        Fill(&entry, c.code, {}, c.technician);
        QTest::mouseClick(entry.Record, Qt::LeftButton);
        EXPECT_TRUE(entry.isVisible()) << c.says;
        EXPECT_TRUE(entry.Problem->text().contains(c.says)) << entry.Problem->text().toStdString();
        // Asked by serial number, so a repair stored against another run of the unit would show
        // too.
        EXPECT_TRUE(Repairs(c.run.serialNumber).empty()) << c.says;
    }
}

TEST_F(RepairEntryTest, SerialNumberIsShownAsText) {
    const TRun failed = Saved(QStringLiteral("<b>x</b>"), StepResult::Failed, 0);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    ASSERT_EQ(dialog.RecentRuns->Runs().size(), 1u);
    TRepairEntry entry(dialog.RecentRuns->Runs().front(), &dialog);
    // text() returns the string as set, whatever the format, so only the format tells that a label
    // will not draw <b>x</b> as a bold x.
    for (const QLabel* label : {entry.Serial, entry.FailedRun, entry.Problem})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(entry.Serial->text(), "<b>x</b>");
    EXPECT_EQ(dialog.RecentRuns->Table->item(0, TRecentRunsBox::SerialColumn)->text(), "<b>x</b>");
}
