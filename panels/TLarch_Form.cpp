/*
 * Builds the Larch panel at fixed pixel positions and turns the operator's clicks and slider moves
 * into messages to the unit. The constructor makes the shapes and controls and then connects them
 * to their handlers. A handler reads its control's state, sends through the jig and reports the
 * control to jig.Run. What is switched on is held in the buttons and the slider themselves, and
 * the step of the LCD test in jig.Rxfunc. ShowStartUpState puts the controls back without sending
 * anything.
 */
#include "panels/TLarch_Form.h"

#include "outcome/Jig.h"

#include "decoders/Rxfunc_unit.h"
#include "messages/Txfunc_unit.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"

#include <QSignalBlocker>

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {
using K = TShapeType;

// A latching speed button driven by an action, so that a group of them can raise each other
// without running the raised one's handler.
QToolButton* GroupedSpeedButton(QWidget* parent, QActionGroup* group, const QString& caption, int left,
                                int top, int width, int height) {
    // The action, not the button, carries the checked state and belongs to the group, because
    // QActionGroup works on actions. As the button's default action it also supplies the caption,
    // and a click on the button triggers it.
    auto* action = new QAction(caption, parent);
    action->setCheckable(true);
    group->addAction(action);
    auto* button = MakeSpeedButton(parent, caption, left, top, width, height, true);
    button->setDefaultAction(action);
    return button;
}
} // namespace

Qt::WindowFlags TTLarch_Form_Main::SubWindowFlags() {
    // No title bar and no title-bar controls: the panel always fills the workspace.
    return Qt::SubWindow | Qt::FramelessWindowHint;
}

// The widgets get the form or TLarch_Panel as their Qt parent, which deletes them with itself.
// Positions count from the parent's corner: the shapes from the form's, the LED, LCD and EEPROM
// controls from the panel's.
TTLarch_Form_Main::TTLarch_Form_Main(TJig& owner, QWidget* parent) : TPanelForm(parent), jig(owner) {
    setWindowTitle(QStringLiteral("Test Larch"));
    setStatusTip(QStringLiteral("Test Larch Control Unit."));
    setFont(PanelFont());
    resize(640, 390);

    // Made before the keys, the LCD and the LED mark, so that it lies beneath them.
    Shape26 = MakeOutline(this, 48, 32, 537, 161);
    Shape1 = new TShape(this, K::Circle, 312, 56, 20, 20);
    Shape2 = new TShape(this, K::Circle, 312, 88, 20, 20);
    Shape3 = new TShape(this, K::Circle, 312, 120, 20, 20);
    Shape4 = new TShape(this, K::Circle, 312, 152, 20, 20);
    Shape5 = new TShape(this, K::RoundRect, 360, 56, 20, 30);
    Shape6 = new TShape(this, K::RoundRect, 408, 56, 20, 30);
    Shape7 = new TShape(this, K::RoundSquare, 384, 104, 20, 20);
    Shape8 = new TShape(this, K::RoundSquare, 360, 128, 20, 20);
    Shape9 = new TShape(this, K::RoundSquare, 408, 128, 20, 20);
    Shape10 = new TShape(this, K::RoundSquare, 384, 152, 20, 20);
    Shape11 = new TShape(this, K::Circle, 464, 56, 20, 20);
    Shape12 = new TShape(this, K::Circle, 504, 56, 20, 20);
    Shape13 = new TShape(this, K::Circle, 544, 56, 20, 20);
    Shape14 = new TShape(this, K::Circle, 464, 88, 20, 20);
    Shape15 = new TShape(this, K::Circle, 504, 88, 20, 20);
    Shape16 = new TShape(this, K::Circle, 544, 88, 20, 20);
    Shape17 = new TShape(this, K::Circle, 464, 120, 20, 20);
    Shape18 = new TShape(this, K::Circle, 504, 120, 20, 20);
    Shape19 = new TShape(this, K::Circle, 544, 120, 20, 20);
    Shape20 = new TShape(this, K::Circle, 464, 152, 20, 20);
    Shape21 = new TShape(this, K::Circle, 504, 152, 20, 20);
    Shape22 = new TShape(this, K::Circle, 544, 152, 20, 20);
    Shape23 = new TShape(this, K::Circle, 72, 120, 20, 20);
    Shape24 = new TShape(this, K::Rectangle, 120, 48, 177, 129);
    Shape25 = new TShape(this, K::Circle, 64, 56, 40, 40);
    TLarch_Shape_LED = new TShape(this, K::Rectangle, 80, 32, 9, 17);
    Shape27 = MakeOutline(this, 72, 224, 81, 113);
    Shape28 = new TShape(this, K::Rectangle, 64, 240, 9, 49);
    Shape29 = new TShape(this, K::Rectangle, 112, 216, 25, 9);
    Shape30 = new TShape(this, K::Rectangle, 72, 336, 81, 9);

    // The LCD (Shape24), the two outlines (Shape26 and Shape27) and the LED mark are left out, as
    // they stand for no key result. That leaves 27 shapes: 1 to 23, 25 and 28 to 30.
    KeyShapes = ModelKeyShapes(ModelLarch, {Shape1,  Shape2,  Shape3,  Shape4,  Shape5,  Shape6,  Shape7,
                                            Shape8,  Shape9,  Shape10, Shape11, Shape12, Shape13, Shape14,
                                            Shape15, Shape16, Shape17, Shape18, Shape19, Shape20, Shape21,
                                            Shape22, Shape23, Shape25, Shape28, Shape29, Shape30});
    KeyCoverage = new TKeyCoverageLabel(this, KeyShapes, jig.Run, ModelLarch, CoverageLeft, CoverageTop);

    TLarch_Lbl_Volume = MakeLabel(this, QStringLiteral("00"), 77, 96, 12, 13);

    TLarch_SpeedBtn_ShowEEicon = MakeSpeedButton(this, QStringLiteral("Show Icons"), 168, 72, 81, 25, true);
    TLarch_SpeedBtn_ShowEEicon->setStatusTip(
        QStringLiteral("Show the Transmit Icon (Solid Arrow) on the LCD"));

    TLarch_Panel = new QFrame(this);
    TLarch_Panel->setGeometry(240, 216, 345, 129);
    TLarch_Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    TLarch_Group_LED = new QActionGroup(this);
    // ExclusiveOptional lets a click on the button that is down raise it again, which plain
    // exclusion would refuse. The handlers rely on this to switch the LED off.
    TLarch_Group_LED->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    TLarch_SpeedBtn_RedLED =
        GroupedSpeedButton(TLarch_Panel, TLarch_Group_LED, QStringLiteral("Red"), 16, 16, 41, 25);
    TLarch_SpeedBtn_GreenLED =
        GroupedSpeedButton(TLarch_Panel, TLarch_Group_LED, QStringLiteral("Green"), 56, 16, 41, 25);
    TLarch_SpeedBtn_Backlight =
        MakeSpeedButton(TLarch_Panel, QStringLiteral("Backlight"), 16, 52, 81, 25, true);
    // Does not latch, unlike the buttons above: a click moves the test on by one step and there is
    // no on or off state to read.
    TLarch_SpeedBtn_TestLCD =
        MakeSpeedButton(TLarch_Panel, QStringLiteral("Test LCD"), 16, 88, 81, 25, false);

    TLarch_Lbl_Calibrate = MakeLabel(TLarch_Panel, QStringLiteral("Calibrate"), 136, 16, 41, 13);
    TLarch_Lbl_Contrast = MakeLabel(TLarch_Panel, QStringLiteral("LCD Contrast"), 136, 32, 63, 13);

    TLarch_TrackBar_Contrast = new QSlider(Qt::Horizontal, TLarch_Panel);
    TLarch_TrackBar_Contrast->setGeometry(128, 48, 97, 33);
    // The ten positions 0 to 9 stand for the contrasts 3 to 12 shown to the operator, so the
    // starting position 7 means 10. The value is set before valueChanged is connected, so building
    // the panel sends no contrast.
    TLarch_TrackBar_Contrast->setRange(0, 9);
    TLarch_TrackBar_Contrast->setValue(7);
    TLarch_TrackBar_Contrast->setPageStep(2);
    TLarch_TrackBar_Contrast->setTickPosition(QSlider::TicksBelow);
    TLarch_TrackBar_Contrast->setTickInterval(1);
    TLarch_TrackBar_Contrast->setStatusTip(
        QStringLiteral("Calibrate LCD Contrast.  Range is  3 to 12. Adjust until rotating arrow is clear."));

    TLarch_Lbl_Version = MakeLabel(TLarch_Panel, QStringLiteral("Version:"), 136, 96, 38, 13);

    TLarch_Btn_Write = new QPushButton(QStringLiteral("Write Test"), TLarch_Panel);
    TLarch_Btn_Write->setGeometry(248, 16, 75, 25);
    TLarch_Btn_Write->setStatusTip(QStringLiteral("Write \"OK\" to Eeprom Address 0x20."));
    TLarch_Btn_Read = new QPushButton(QStringLiteral("Read Test"), TLarch_Panel);
    TLarch_Btn_Read->setGeometry(248, 52, 75, 25);
    TLarch_Btn_Read->setStatusTip(
        QStringLiteral("Read Eeprom Address 0x20.  Should display \"OK\" in the text below."));
    TLarch_Label_ReadResult = MakeLabel(TLarch_Panel, QStringLiteral("Read Result"), 248, 88, 59, 13);

    // Handlers run on the operator's actions only: triggered and clicked are not emitted when a
    // button is raised by its group or set in code. The track bar's change runs on every move.
    connect(TLarch_SpeedBtn_RedLED->defaultAction(), &QAction::triggered, this,
            &TTLarch_Form_Main::TLarch_SpeedBtn_RedLEDClick);
    connect(TLarch_SpeedBtn_GreenLED->defaultAction(), &QAction::triggered, this,
            &TTLarch_Form_Main::TLarch_SpeedBtn_GreenLEDClick);
    connect(TLarch_SpeedBtn_Backlight, &QToolButton::clicked, this,
            &TTLarch_Form_Main::TLarch_SpeedBtn_BacklightClick);
    connect(TLarch_SpeedBtn_TestLCD, &QToolButton::clicked, this,
            &TTLarch_Form_Main::TLarch_SpeedBtn_TestLCDClick);
    connect(TLarch_TrackBar_Contrast, &QSlider::valueChanged, this,
            &TTLarch_Form_Main::TLarch_TrackBar_ContrastChange);
    connect(TLarch_Btn_Write, &QPushButton::clicked, this, &TTLarch_Form_Main::TLarch_Btn_WriteClick);
    connect(TLarch_Btn_Read, &QPushButton::clicked, this, &TTLarch_Form_Main::TLarch_Btn_ReadClick);
    connect(TLarch_SpeedBtn_ShowEEicon, &QToolButton::clicked, this,
            &TTLarch_Form_Main::TLarch_SpeedBtn_ShowEEiconClick);
}

// Runs after the click has changed the button, so isChecked gives the new state: down sends 1 and
// paints the mark red, up sends 0 and paints it white. Only switching on is reported to jig.Run.
void TTLarch_Form_Main::TLarch_SpeedBtn_RedLEDClick() {
    const bool down = TLarch_SpeedBtn_RedLED->isChecked();
    TxLeds(jig, down ? 1 : 0);
    TLarch_Shape_LED->setBrushColor(down ? clRed : clWhite);
    if (down) jig.Run.ControlWorked(RunControl::RedLed);
}

// Same course as the red handler, with 2 for on. Going from red to green sends just the 2: the
// group raises the red button without triggering its action, so no 0 goes out in between and the
// mark turns straight from red to green.
void TTLarch_Form_Main::TLarch_SpeedBtn_GreenLEDClick() {
    const bool down = TLarch_SpeedBtn_GreenLED->isChecked();
    TxLeds(jig, down ? 2 : 0);
    TLarch_Shape_LED->setBrushColor(down ? clGreen : clWhite);
    if (down) jig.Run.ControlWorked(RunControl::GreenLed);
}

// Sends 1 when the button has gone down and 0 when it has come up; the control counts as worked
// only on going down.
void TTLarch_Form_Main::TLarch_SpeedBtn_BacklightClick() {
    TxControlFlags(jig, TLarch_SpeedBtn_Backlight->isChecked() ? 1 : 0);
    if (TLarch_SpeedBtn_Backlight->isChecked()) jig.Run.ControlWorked(RunControl::Backlight);
}

// Successive clicks walk through steps 0, 1 and 2 and then start again at 0. The step belongs to
// the jig, so ShowStartUpState leaves it where it is.
void TTLarch_Form_Main::TLarch_SpeedBtn_TestLCDClick() {
    // Reported before the step is advanced, so that jig.Run gets the number of the step this click
    // sends.
    jig.Run.ControlWorked(RunControl::LcdTest, jig.Rxfunc.LcdTestStep);
    switch (jig.Rxfunc.LcdTestStep) {
    case 0: TxLcdControl(jig, 0, 1, 0, 16, 0); break;
    case 1: TxLcdControl(jig, 0, 1, 1, 16, 0); break;
    // Takes step 2 and also any value outside 0 to 2; the remainder below brings a larger one back
    // into range, 5 for example to 0.
    default: TxLcdControl(jig, 255, 1, 1, 16, 0); break;
    }
    jig.Rxfunc.LcdTestStep = (jig.Rxfunc.LcdTestStep + 1) % 3;
}

// Runs for each change of position, so dragging from 7 to 9 can send the messages more than once.
// The caption shows the position plus 3: 7 reads "LCD Contrast: 10".
void TTLarch_Form_Main::TLarch_TrackBar_ContrastChange() {
    const int p = TLarch_TrackBar_Contrast->value();
    SetCaption(TLarch_Lbl_Contrast, QString::asprintf("LCD Contrast: %d", p + 3));
    TxLcdControl(jig, 24, 2, 1, 17, 0);
    // Version 202 itself still takes the older branch. Position 7 passes 4 to TxContrastEx or 10
    // to TxContrast. Below position 3 the first value is negative and the cast turns it into its
    // two's complement byte: position 0 gives -3, passed as 253.
    if (jig.Rxfunc.LarchVersionNumber > 202)
        TxContrastEx(jig, 6, static_cast<uint8_t>(p - 3));
    else
        TxContrast(jig, static_cast<uint8_t>(p + 3));
    jig.Run.ControlWorked(RunControl::Contrast);
}

// Address 32 is the 0x20 of the button's status tip. jig.Run is told the same text that is sent,
// so the two literals have to stay alike.
void TTLarch_Form_Main::TLarch_Btn_WriteClick() {
    TxMemoryWrite(jig, 32, "OK");
    jig.Run.EepromWritten(QStringLiteral("OK"));
}

// Asks for 2 bytes, the length of the "OK" that the write test stores at the same address. The
// method only sends the request and notes it; it does not wait for an answer or touch the result
// label.
void TTLarch_Form_Main::TLarch_Btn_ReadClick() {
    TxMemoryRead(jig, 32, 2);
    jig.Run.EepromReadRequested();
}

void TTLarch_Form_Main::TLarch_SpeedBtn_ShowEEiconClick() {
    SendLarchIconSet(jig, TLarch_SpeedBtn_ShowEEicon->isChecked() ? 1 : 0);
    if (TLarch_SpeedBtn_ShowEEicon->isChecked()) jig.Run.ControlWorked(RunControl::Icons);
}

// Brings the controls back to the look the constructor gave them. The version and read result
// labels are not touched here.
void TTLarch_Form_Main::ShowStartUpState() {
    // Raised in code: no handler runs, nothing is sent.
    for (QToolButton* button : {TLarch_SpeedBtn_RedLED, TLarch_SpeedBtn_GreenLED})
        button->defaultAction()->setChecked(false);
    TLarch_SpeedBtn_Backlight->setChecked(false);
    TLarch_SpeedBtn_ShowEEicon->setChecked(false);
    TLarch_Shape_LED->setBrushColor(clWhite);
    {
        // Unlike triggered and clicked, valueChanged is also emitted for a value set in code.
        // Without the blocker, a slider standing elsewhere than 7 would send a contrast to the
        // unit and report the control as worked.
        const QSignalBlocker quiet(TLarch_TrackBar_Contrast);
        TLarch_TrackBar_Contrast->setValue(7);
    }
    // Set after the slider, and without a number, as in the constructor; the number comes back
    // with the next move.
    SetCaption(TLarch_Lbl_Contrast, QStringLiteral("LCD Contrast"));
    SetCaption(TLarch_Lbl_Volume, QStringLiteral("00"));
}
