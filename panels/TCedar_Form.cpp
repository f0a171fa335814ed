#include "panels/TCedar_Form.h"

#include "app/RunSession.h"
#include "messages/Txfunc_unit.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"
#include "decoders/Rxfunc_unit.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>

TTCedar_Form_Main* TCedar_Form_Main = nullptr;

namespace {
using K = TShapeType;

} // namespace

Qt::WindowFlags TTCedar_Form_Main::SubWindowFlags() {
    // No title bar and no title-bar controls: the panel always fills the workspace.
    return Qt::SubWindow | Qt::FramelessWindowHint;
}

TTCedar_Form_Main::TTCedar_Form_Main(QWidget* parent) : QWidget(parent) {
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

    KeyShapes = {{Shape4, 17},  {Shape5, 18},  {Shape6, 13},  {Shape7, 15}, {Shape8, 23}, {Shape9, 14},
                 {Shape10, 16}, {Shape11, 24}, {Shape12, 1},  {Shape13, 2}, {Shape14, 3}, {Shape15, 4},
                 {Shape16, 5},  {Shape17, 6},  {Shape18, 7},  {Shape19, 8}, {Shape20, 9}, {Shape21, 10},
                 {Shape22, 0},  {Shape23, 11}, {Shape24, 21}, {Shape25, 22}};
    KeyCoverage = new TKeyCoverageLabel(this, KeyShapes, CedarKeyName, CoverageLeft, CoverageTop);

    TCedar_Panel = new QFrame(this);
    TCedar_Panel->setGeometry(336, 24, 201, 321);
    TCedar_Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    TCedar_Lbl_Version = MakeLabel(TCedar_Panel, QStringLiteral("Version :"), 32, 16, 41, 13);
    TCedar_Label_LCDContrast = MakeLabel(TCedar_Panel, QStringLiteral("LCD Contrast"), 32, 48, 63, 13);

    TCedar_TrackBar_Contrast = new QSlider(Qt::Horizontal, TCedar_Panel);
    TCedar_TrackBar_Contrast->setGeometry(24, 64, 150, 33);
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

    connect(TCedar_TrackBar_Contrast, &QSlider::valueChanged, this,
            &TTCedar_Form_Main::TCedar_TrackBar_ContrastChange);
    connect(TCedar_CheckBox_CharSet, &QCheckBox::toggled, this,
            &TTCedar_Form_Main::TCedar_CheckBox_CharSetClick);
}

void TTCedar_Form_Main::TCedar_TrackBar_ContrastChange() {
    TxContrast(static_cast<uint8_t>(TCedar_TrackBar_Contrast->value()));
    StationRun().ControlWorked(RunControl::Contrast);
}

void TTCedar_Form_Main::TCedar_CheckBox_CharSetClick() {
    Rxfunc.CharSetView = TCedar_CheckBox_CharSet->isChecked() ? 1 : 0;
    if (Rxfunc.CharSetView) StationRun().ControlWorked(RunControl::CharSet);
}
