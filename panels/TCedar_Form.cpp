/*
 * Lays out the drawing of the Cedar handset and, beside it, a framed group with the version label,
 * the contrast slider and the character set box. Moving the slider sends the new contrast to the
 * unit and then tells the run that the control was worked. The box sends no command from here: it
 * sets a flag in the jig's receive state, and tells the run only when ticked. The return to
 * start-up puts both controls back without going through these handlers.
 */
#include "panels/TCedar_Form.h"

#include "outcome/Jig.h"

#include "decoders/Rxfunc_unit.h"
#include "messages/Txfunc_unit.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"

#include <QSignalBlocker>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>

namespace {
using K = TShapeType;

} // namespace

Qt::WindowFlags TTCedar_Form_Main::SubWindowFlags() {
    // No title bar and no title-bar controls: the panel always fills the workspace.
    return Qt::SubWindow | Qt::FramelessWindowHint;
}

TTCedar_Form_Main::TTCedar_Form_Main(TJig& owner, QWidget* parent) : TPanelForm(parent), jig(owner) {
    setWindowTitle(QStringLiteral("Test Cedar"));
    setStatusTip(QStringLiteral("Test Cedar Handset."));
    setFont(PanelFont());
    resize(640, 390);

    Shape1 = MakeOutline(this, 80, 16, 161, 329);
    Shape2 = new TShape(this, K::Rectangle, 104, 32, 113, 49);
    Shape3 = MakeHintedShape(this, K::Circle, 100, 104, 20, 20,
                             "KEY ON/OFF (Test Jig red LED should light when this button is pressed.)");
    Shape4 = MakeHintedShape(this, K::Circle, 148, 104, 20, 20, "KEY SND");
    Shape5 = MakeHintedShape(this, K::Circle, 200, 104, 20, 20, "KEY CLR");
    Shape6 = MakeHintedShape(this, K::RoundRect, 96, 147, 30, 12, "KEY M,  Backlight On");
    Shape7 = MakeHintedShape(this, K::RoundRect, 144, 147, 30, 12, "KEY FCN, Contrast Up");
    Shape8 =
        MakeHintedShape(this, K::RoundRect, 192, 147, 30, 12, "KEY UP, Also scrolls through character set.");
    Shape9 = MakeHintedShape(this, K::RoundRect, 96, 177, 30, 12, "KEY SQR, Test LCD display.");
    Shape10 = MakeHintedShape(this, K::RoundRect, 144, 177, 30, 12, "KEY SEL, Contrast Down");
    Shape11 = MakeHintedShape(this, K::RoundRect, 192, 177, 30, 12,
                              "KEY DOWN,  Also scrolls through character set.");
    Shape12 = MakeHintedShape(this, K::RoundRect, 96, 206, 30, 12, "KEY 1");
    Shape13 = MakeHintedShape(this, K::RoundRect, 144, 206, 30, 12, "KEY 2");
    Shape14 = MakeHintedShape(this, K::RoundRect, 192, 206, 30, 12, "KEY 3");
    Shape15 = MakeHintedShape(this, K::RoundRect, 96, 236, 30, 12, "KEY 4");
    Shape16 = MakeHintedShape(this, K::RoundRect, 144, 236, 30, 12, "KEY 5");
    Shape17 = MakeHintedShape(this, K::RoundRect, 192, 236, 30, 12, "KEY 6");
    Shape18 = MakeHintedShape(this, K::RoundRect, 96, 265, 30, 12, "KEY 7");
    Shape19 = MakeHintedShape(this, K::RoundRect, 144, 265, 30, 12, "KEY 8");
    Shape20 = MakeHintedShape(this, K::RoundRect, 192, 265, 30, 12, "KEY 9");
    Shape21 = MakeHintedShape(this, K::RoundRect, 96, 295, 30, 12,
                              "KEY *, Also selects front (keypad side) microphone.");
    Shape22 = MakeHintedShape(this, K::RoundRect, 144, 295, 30, 12,
                              "KEY 0, Also stops audio from speaker when pressed.");
    Shape23 = MakeHintedShape(this, K::RoundRect, 192, 295, 30, 12, "KEY #, Also selects rear microphone.");
    Shape24 =
        MakeHintedShape(this, K::Rectangle, 72, 96, 9, 65, "KEY PTT, also lights red tx LED when pressed.");
    Shape25 = MakeHintedShape(this, K::Rectangle, 108, 344, 105, 9, "CRADLE");

    // The list starts at Shape4 and holds 22 shapes. Shape1 to Shape3 stay out, so the ON/OFF key,
    // Shape3, has a hint but no cell here, and the coverage label does not count it.
    KeyShapes =
        ModelKeyShapes(ModelCedar, {Shape4,  Shape5,  Shape6,  Shape7,  Shape8,  Shape9,  Shape10, Shape11,
                                    Shape12, Shape13, Shape14, Shape15, Shape16, Shape17, Shape18, Shape19,
                                    Shape20, Shape21, Shape22, Shape23, Shape24, Shape25});
    // The label reads KeyShapes while it is built, so the table has to be filled first.
    KeyCoverage = new TKeyCoverageLabel(this, KeyShapes, jig.Run, ModelCedar, CoverageLeft, CoverageTop);

    TCedar_Panel = new QFrame(this);
    // The top edge at 24 clears the coverage label, which starts at 4 and is 18 high, so its last
    // row is 21. Controls inside are placed relative to this frame: the version label at 32, 16
    // lies at 368, 40 of the panel.
    TCedar_Panel->setGeometry(336, 24, 201, 321);
    TCedar_Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    TCedar_Lbl_Version = MakeLabel(TCedar_Panel, QStringLiteral("Version :"), 32, 16, 41, 13);
    TCedar_Label_LCDContrast = MakeLabel(TCedar_Panel, QStringLiteral("LCD Contrast"), 32, 48, 63, 13);

    TCedar_TrackBar_Contrast = new QSlider(Qt::Horizontal, TCedar_Panel);
    TCedar_TrackBar_Contrast->setGeometry(24, 64, 150, 33);
    // The handler casts the value to uint8_t; this range keeps that cast from losing anything.
    TCedar_TrackBar_Contrast->setRange(0, 15);
    TCedar_TrackBar_Contrast->setValue(7);
    TCedar_TrackBar_Contrast->setPageStep(2);
    TCedar_TrackBar_Contrast->setTickPosition(QSlider::TicksBelow);
    TCedar_TrackBar_Contrast->setTickInterval(1);
    TCedar_TrackBar_Contrast->setStatusTip(QStringLiteral("Change the contrast level on the LCD display."));

    TCedar_CheckBox_CharSet = new QCheckBox(QStringLiteral("View Character Set"), TCedar_Panel);
    TCedar_CheckBox_CharSet->setGeometry(32, 288, 129, 17);
    TCedar_CheckBox_CharSet->setStatusTip(
        QStringLiteral("Allow characters in LCD character set to be viewed.  (Use keys 1,2, and 3 to "
                       "select specific character)"));

    // Connected only after the slider has its value of 7. Connected earlier, setValue would run
    // the handler, and merely building the panel would send a contrast command and report a worked
    // control.
    connect(TCedar_TrackBar_Contrast, &QSlider::valueChanged, this,
            &TTCedar_Form_Main::TCedar_TrackBar_ContrastChange);
    connect(TCedar_CheckBox_CharSet, &QCheckBox::toggled, this,
            &TTCedar_Form_Main::TCedar_CheckBox_CharSetClick);
}

// Runs for each change of value, not once per drag: QSlider tracks by default, so pulling from 7
// to 10 can send several commands. The command goes out before the run is told.
void TTCedar_Form_Main::TCedar_TrackBar_ContrastChange() {
    TxContrast(jig, static_cast<uint8_t>(TCedar_TrackBar_Contrast->value()));
    jig.Run.ControlWorked(RunControl::Contrast);
}

void TTCedar_Form_Main::TCedar_CheckBox_CharSetClick() {
    jig.Rxfunc.CharSetView = TCedar_CheckBox_CharSet->isChecked() ? 1 : 0;
    // Unticking clears the flag but is not reported to the run, as there is then no character set
    // to ask about.
    if (jig.Rxfunc.CharSetView) jig.Run.ControlWorked(RunControl::CharSet);
}

void TTCedar_Form_Main::ShowStartUpState() {
    // Set in code with their signals held: no handler runs, nothing is sent.
    {
        // The blocker lasts to the end of its braces. Without it, a slider left at 12 would, on
        // its way back to 7, send a contrast command and report a control the operator never
        // worked.
        const QSignalBlocker quiet(TCedar_TrackBar_Contrast);
        // The same value as the constructor sets; change the two together.
        TCedar_TrackBar_Contrast->setValue(7);
    }
    {
        // Unticking a ticked box would otherwise emit toggled and run its handler.
        const QSignalBlocker quiet(TCedar_CheckBox_CharSet);
        TCedar_CheckBox_CharSet->setChecked(false);
    }
}
