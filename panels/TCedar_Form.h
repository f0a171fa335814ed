#pragma once
// The Cedar test panel: a drawing of the handset whose keys take the colour of their results,
// with the contrast track bar and the switch of the character-set viewer.
#include "panels/PanelForm.h"
#include "panels/TShape.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QSlider;

class TKeyCoverageLabel;
struct TJig;

class TTCedar_Form_Main : public TPanelForm {
    Q_OBJECT
  public:
    explicit TTCedar_Form_Main(TJig& owner, QWidget* parent = nullptr);

    // The jig whose unit the panel tests.
    TJig& jig;

    // Title-bar buttons of the MDI child that holds the panel: minimise only.
    static Qt::WindowFlags SubWindowFlags();

    TShape* Shape1; // outline of the handset
    TShape* Shape2; // the LCD
    TShape* Shape3; // ON/OFF key, judged by the jig's LED: always grey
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
    TShape* Shape24;
    TShape* Shape25;

    QFrame* TCedar_Panel;
    QLabel* TCedar_Lbl_Version;
    QLabel* VersionLabel() const override { return TCedar_Lbl_Version; }
    void ShowStartUpState() override;
    QLabel* TCedar_Label_LCDContrast;
    QSlider* TCedar_TrackBar_Contrast;
    QCheckBox* TCedar_CheckBox_CharSet;

  public slots:
    void TCedar_TrackBar_ContrastChange();
    void TCedar_CheckBox_CharSetClick();
};
