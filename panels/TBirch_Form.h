#pragma once
// The Birch test panel: a drawing of the control microphone whose keys take the colour of
// their results.
#include "panels/PanelForm.h"
#include "panels/TShape.h"

#include <QWidget>

#include <vector>

class TKeyCoverageLabel;
struct TJig;

class TTBirch_Form_Main : public TPanelForm {
    Q_OBJECT
  public:
    explicit TTBirch_Form_Main(TJig& owner, QWidget* parent = nullptr);

    // The jig whose unit the panel tests.
    TJig& jig;

    // Title-bar buttons of the MDI child that holds the panel: none.
    static Qt::WindowFlags SubWindowFlags();

    TShape* Shape1; // outline of the microphone
    TShape* Shape2; // the display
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
};
