// The run column as an operator meets it: a verdict read from across the bench with the failed
// steps under it, a failed key marked on the drawing, Save and Next Unit, the line that says
// where the saved run went, questions that stay where they are, and the keys still to press
// shown on the drawing.
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/RunPanel.h"
#include "app/SaveTestRecord.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "panels/KeyCoverage.h"
#include "panels/TAspen_Form.h"
#include "panels/TLarch_Form.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {
class RunColumnTest : public StationTest {
  protected:
    RunColumnTest() {
        folder = dir.Path("records");
        QDir().mkpath(folder);
        jig.Prompts = {[this](QWidget*, auto answer) { answer(serial); },
                       [this](QWidget*, const QString&, auto answer) { answer(folder); },
                       [](QWidget*, const QString&, auto answer) { answer(true); },
                       [](QWidget*, const QString&, auto answer) { answer(UnsavedRunChoice::Discard); }};
    }
    ~RunColumnTest() override { jig.Prompts = {}; }

    TRunPanel& Column() { return *jig.MF_Form_MainForm->RunPanel; }
    // The port open and the link up, as with a unit on the jig.
    void LinkUp() {
        jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
        ASSERT_TRUE(SerialPortIsOpen(jig));
        jig.ComLvl1.LinkState = LinkEstablished;
    }
    int StepIndex(const char* name) {
        const std::vector<TRunStep>& steps = jig.Run.Current()->Run().steps;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].name == QLatin1String(name)) return static_cast<int>(i);
        return -1;
    }
    QString folder;
    QString serial = QStringLiteral("SN-0042");
};
} // namespace

TEST_F(RunColumnTest, TheVerdictIsLargeAndAFailSaysWhichStepsFailed) {
    Identity(jig, 3, 2, 3);
    TRunPanel& column = Column();
    // Twice the 26-pixel letters of the first layout, and the whole word inside its box.
    EXPECT_EQ(column.Verdict->text(), "INCOMPLETE");
    EXPECT_GE(column.Verdict->font().pixelSize(), 52);
    EXPECT_LE(column.Verdict->fontMetrics().horizontalAdvance(column.Verdict->text()),
              column.Verdict->width());
    EXPECT_EQ(column.StepsToSee->text(), "Untested: Key 0, Key 1, Key 2, Key 3, Key 4 and 31 more");

    jig.Run.MarkFailed(StepIndex("Key 6"), QStringLiteral("sticks"));
    jig.Run.Answer(StepIndex("Red LED"), false);
    EXPECT_EQ(column.Verdict->text(), "FAIL");
    EXPECT_EQ(column.StepsToSee->text(), "Failed: Key 6 (sticks), Red LED (operator answered no)");
    EXPECT_LE(column.Verdict->fontMetrics().horizontalAdvance("FAIL"), column.Verdict->width());
    // The key the operator failed is outlined in red; the others keep their drawn outline and
    // every fill stays the key table's.
    for (const TKeyShape& key : jig.TLarch_Form_Main->KeyShapes) {
        EXPECT_EQ(key.shape->penColor(), key.cell == 6 ? clRed : clBlack) << key.cell;
        EXPECT_EQ(key.shape->brushColor(), clWhite) << key.cell;
    }
}

TEST_F(RunColumnTest, SaveByButtonAndCtrlSAndTheSavedLineStaysUntilTheNextUnit) {
    Identity(jig, 3, 2, 3);
    PressAndRelease(jig, RxLarchKeyReport, {5});
    TRunPanel& column = Column();
    column.Save->click();
    ASSERT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(column.SavedLine->text(), "Saved SN-0042 INCOMPLETE to the bench; line: no line server");
    // A hint in the status bar does not take the line away.
    jig.MF_Form_MainForm->MF_StatusBar->showMessage("a hint");
    EXPECT_EQ(column.SavedLine->text(), "Saved SN-0042 INCOMPLETE to the bench; line: no line server");
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 1);

    // Ctrl+S saves as File, Save Test Record does.
    Identity(jig, 3, 2, 3);
    EXPECT_TRUE(column.SavedLine->text().isEmpty());
    QApplication::setActiveWindow(jig.MF_Form_MainForm);
    QTest::keyClick(Column().SerialNumber, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 2);
}

// The Aspen never reports its identity: Next Unit (and the scanner's next serial number after a
// saved run) begins the next unit's run, the drawing all white, the focus in the serial field.
TEST_F(RunColumnTest, NextUnitBeginsTheNextRunForEveryModel) {
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
    AspenKey(jig, 2, true);
    AspenKey(jig, 2, false);
    Column().Save->click();
    ASSERT_TRUE(jig.Run.IsSaved());
    const QString first = jig.Run.Current()->Run().id;

    Column().NextUnit->click();
    ASSERT_NE(jig.Run.Current()->Run().id, first);
    EXPECT_FALSE(jig.Run.IsSaved());
    EXPECT_EQ(jig.Run.Current()->Run().model, "Aspen");
    EXPECT_EQ(KeysSeenWorking(jig.Run.Current()->Run()), 0);
    for (const TKeyShape& key : jig.TAspen_Form_Main->KeyShapes)
        EXPECT_EQ(key.shape->brushColor(), clWhite) << key.cell;
    EXPECT_TRUE(Column().SavedLine->text().isEmpty());
    EXPECT_TRUE(Column().SerialNumber->hasFocus() || !QApplication::focusWidget());

    // Saved again; the scanner types the next unit's serial number.
    Column().Save->click();
    ASSERT_TRUE(jig.Run.IsSaved());
    const QString second = jig.Run.Current()->Run().id;
    QTest::keyClicks(Column().SerialNumber, "AS-78");
    EXPECT_NE(jig.Run.Current()->Run().id, second);
    EXPECT_EQ(jig.Run.Current()->Run().serialNumber, "AS-78");
    EXPECT_EQ(Column().SerialNumber->text(), "AS-78");
}

// A new unit starts in its own power-up state: the Larch panel's controls show their program-start
// state and nothing goes to the unit.
TEST_F(RunColumnTest, NextUnitShowsTheControlsAsAtStartAndSendsNothing) {
    LinkUp();
    Identity(jig, 3, 2, 3);
    TTLarch_Form_Main& larch = *jig.TLarch_Form_Main;
    larch.TLarch_SpeedBtn_GreenLED->click();
    larch.TLarch_SpeedBtn_Backlight->click();
    larch.TLarch_SpeedBtn_ShowEEicon->click();
    larch.TLarch_TrackBar_Contrast->setValue(5);
    ASSERT_EQ(larch.TLarch_Lbl_Contrast->text(), "LCD Contrast: 8");
    Column().Save->click();
    const int queuedBefore = MsgQueueUsed(jig);
    const qsizetype writtenBefore = pty.Drain().size();

    Column().NextUnit->click();
    EXPECT_FALSE(larch.TLarch_SpeedBtn_GreenLED->isChecked());
    EXPECT_FALSE(larch.TLarch_SpeedBtn_Backlight->isChecked());
    EXPECT_FALSE(larch.TLarch_SpeedBtn_ShowEEicon->isChecked());
    EXPECT_EQ(larch.TLarch_Shape_LED->brushColor(), clWhite);
    EXPECT_EQ(larch.TLarch_TrackBar_Contrast->value(), 7);
    EXPECT_EQ(larch.TLarch_Lbl_Contrast->text(), "LCD Contrast");
    EXPECT_EQ(jig.Rxfunc.LcdContrastLevel, 7);
    EXPECT_EQ(MsgQueueUsed(jig), queuedBefore);
    EXPECT_EQ(pty.Drain().size(), writtenBefore);

    // The next unit announcing itself shows them so too.
    larch.TLarch_SpeedBtn_RedLED->click();
    Identity(jig, 3, 2, 4);
    EXPECT_FALSE(larch.TLarch_SpeedBtn_RedLED->isChecked());
    EXPECT_EQ(larch.TLarch_Shape_LED->brushColor(), clWhite);
    EXPECT_EQ(larch.TLarch_Lbl_Version->text(), "Version: V2.04 ");
}

TEST_F(RunColumnTest, QuestionsComeInTheOrderAskedAndStayInPlaceWhenAnswered) {
    LinkUp();
    Identity(jig, 3, 2, 3);
    TTLarch_Form_Main& larch = *jig.TLarch_Form_Main;
    larch.TLarch_SpeedBtn_Backlight->click();
    larch.TLarch_SpeedBtn_RedLED->click();
    const std::vector<TRunPanel::TQuestionRow>& rows = Column().QuestionRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].step, StepIndex("Backlight"));
    EXPECT_EQ(rows[1].step, StepIndex("Red LED")); // the newest at the bottom
    EXPECT_EQ(rows[0].yes->text(), "Yes (F7)");

    // Answered, the row keeps its place with its buttons off; the next does not move up under
    // the pointer until a moment has passed.
    const QPoint where = rows[1].yes->mapTo(&Column(), QPoint(0, 0));
    rows[0].yes->click();
    ASSERT_EQ(Column().QuestionRows().size(), 2u);
    EXPECT_TRUE(Column().QuestionRows()[0].answered);
    EXPECT_FALSE(Column().QuestionRows()[0].yes->isEnabled());
    EXPECT_EQ(Column().QuestionRows()[1].yes->mapTo(&Column(), QPoint(0, 0)), where);
    EXPECT_EQ(Column().QuestionRows()[1].yes->text(), "Yes (F7)");

    // F8 answers the first open question no, whatever has the focus.
    QApplication::setActiveWindow(jig.MF_Form_MainForm);
    Column().SerialNumber->setFocus();
    QTest::keyClick(Column().SerialNumber, Qt::Key_F8);
    EXPECT_EQ(FindStep(jig.Run.Current()->Run(), "Red LED")->result, StepResult::Failed);
    EXPECT_EQ(Column().SerialNumber->text(), "");
    QTest::qWait(TRunPanel::AnsweredRowMs + 200);
    EXPECT_TRUE(Column().QuestionRows().empty());
    EXPECT_EQ(Column().Questions->text(), "No question open.");
}

TEST_F(RunColumnTest, AControlWorkedWithTheLinkDownAsksNothing) {
    Identity(jig, 3, 2, 3); // the port is closed: no link
    jig.TLarch_Form_Main->TLarch_SpeedBtn_RedLED->click();
    EXPECT_TRUE(Column().QuestionRows().empty());
    EXPECT_EQ(FindStep(jig.Run.Current()->Run(), "Red LED")->detail, "not sent: link down");
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains("link to the unit is down"));
}

TEST_F(RunColumnTest, TheLastKeysStillToPressAreOutlinedOnTheDrawing) {
    Identity(jig, 3, 2, 3);
    const std::vector<TKeyShape>& keys = jig.TLarch_Form_Main->KeyShapes;
    for (const TKeyShape& key : keys)
        if (key.cell != 26 && key.cell != 5)
            PressAndRelease(jig, RxLarchKeyReport, {static_cast<uint8_t>(key.cell)});
    for (const TKeyShape& key : keys)
        EXPECT_EQ(key.shape->penColor(), key.cell == 26 || key.cell == 5 ? clBlue : clBlack) << key.cell;
    EXPECT_TRUE(jig.TLarch_Form_Main->KeyCoverage->text().endsWith("still: 5, Volume knob"))
        << jig.TLarch_Form_Main->KeyCoverage->text().toStdString();
    PressAndRelease(jig, RxLarchKeyReport, {5, 26});
    for (const TKeyShape& key : keys)
        EXPECT_EQ(key.shape->penColor(), clBlack) << key.cell;
}
