#pragma once
// The Larch test panel: a drawing of the control unit and its microphone whose keys take the
// colour of their results, with buttons for the unit's LED, backlight, LCD test, contrast,
// transmit icons and EEPROM.
#include "panels/PanelForm.h"
#include "panels/TShape.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

class TKeyCoverageLabel;
struct TJig;

class TTLarch_Form_Main : public TPanelForm {
    Q_OBJECT
  public:
    explicit TTLarch_Form_Main(TJig& owner, QWidget* parent = nullptr);

    // The jig whose unit the panel tests.
    TJig& jig;

    // Title-bar buttons of the MDI child that holds the panel: maximise only.
    static Qt::WindowFlags SubWindowFlags();

    TShape* Shape26; // outline of the control unit
    TShape* Shape1;
    TShape* Shape2;
    TShape* Shape3;
    TShape* Shape4;
    TShape* Shape5;
    TShape* Shape6;
    TShape* Shape7;
    TShape* Shape8;
    TShape* Shape9;
    TShape* Shape10;
    TShape* Shape11;
    TShape* Shape12;
    TShape* Shape13;
    TShape* Shape14;
    TShape* Shape15;
    TShape* Shape16;
    TShape* Shape17;
    TShape* Shape18;
    TShape* Shape19;
    TShape* Shape20;
    TShape* Shape21;
    TShape* Shape22;
    TShape* Shape23;
    TShape* Shape24; // the LCD
    TShape* Shape25; // volume and on/off knob
    TShape* TLarch_Shape_LED;
    TShape* Shape27; // outline of the microphone
    TShape* Shape28;
    TShape* Shape29;
    TShape* Shape30;

    QLabel* TLarch_Lbl_Volume;
    QToolButton* TLarch_SpeedBtn_ShowEEicon;
    QFrame* TLarch_Panel;
    QToolButton* TLarch_SpeedBtn_RedLED;
    QToolButton* TLarch_SpeedBtn_GreenLED;
    QToolButton* TLarch_SpeedBtn_Backlight;
    QToolButton* TLarch_SpeedBtn_TestLCD;
    QLabel* TLarch_Lbl_Calibrate;
    QLabel* TLarch_Lbl_Contrast;
    QSlider* TLarch_TrackBar_Contrast;
    QLabel* TLarch_Lbl_Version;
    QLabel* VersionLabel() const override { return TLarch_Lbl_Version; }
    void ShowStartUpState() override;
    QPushButton* TLarch_Btn_Write;
    QPushButton* TLarch_Btn_Read;
    QLabel* TLarch_Label_ReadResult;

    // The red and green LED buttons: at most one of them down.
    QActionGroup* TLarch_Group_LED;

  public slots:
    void TLarch_SpeedBtn_RedLEDClick();
    void TLarch_SpeedBtn_GreenLEDClick();
    void TLarch_SpeedBtn_BacklightClick();
    void TLarch_SpeedBtn_TestLCDClick();
    void TLarch_TrackBar_ContrastChange();
    void TLarch_Btn_WriteClick();
    void TLarch_Btn_ReadClick();
    void TLarch_SpeedBtn_ShowEEiconClick();
};
