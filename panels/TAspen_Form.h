#pragma once
// The Aspen test panel: a drawing of the control head whose keys take the colour of their
// results, and whose drawn digit lights while push-to-talk is held.
#include "panels/PanelForm.h"
#include "panels/TShape.h"

#include <QWidget>

#include <vector>

class TKeyCoverageLabel;
struct TJig;

class TTAspen_Form_Main : public TPanelForm {
    Q_OBJECT
  public:
    void ShowStartUpState() override;
    explicit TTAspen_Form_Main(TJig& owner, QWidget* parent = nullptr);

    // The jig whose unit the panel tests.
    TJig& jig;

    // Title-bar buttons of the MDI child that holds the panel: none.
    static Qt::WindowFlags SubWindowFlags();

    TShape* Shape1;  // outline of the head
    TShape* Shape3;  // Select
    TShape* Shape4;  // Down
    TShape* Shape5;  // Up
    TShape* Shape9;  // On/Off
    TShape* Shape12; // push-to-talk
    TShape* Shape2;  // the digit's segments: top,
    TShape* Shape6;  // upper left,
    TShape* Shape7;  // upper right,
    TShape* Shape8;  // middle,
    TShape* Shape10; // lower left,
    TShape* Shape11; // bottom,
    TShape* Shape13; // lower right,
    TShape* Shape14; // cradle
    TShape* Shape15; // and the decimal point

    std::vector<TShape*> DigitShapes;
};
