/*
 * Lays out the drawing of the Birch control microphone at fixed positions, pairs its key shapes
 * with the model's cells and adds the coverage label. The panel has no sliders or buttons, so
 * there are no handlers and it keeps the base class's empty start-up step.
 */
#include "panels/TBirch_Form.h"

#include "outcome/Jig.h"

#include "decoders/Rxfunc_unit.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"

Qt::WindowFlags TTBirch_Form_Main::SubWindowFlags() {
    // No title bar and no title-bar controls: the panel always fills the workspace.
    return Qt::SubWindow | Qt::FramelessWindowHint;
}

TTBirch_Form_Main::TTBirch_Form_Main(TJig& owner, QWidget* parent) : TPanelForm(parent), jig(owner) {
    using K = TShapeType;
    setWindowTitle(QStringLiteral("Test Birch "));
    setStatusTip(QStringLiteral("Test Birch Control Microphone."));
    setFont(PanelFont());
    resize(640, 390);

    Shape1 = MakeOutline(this, 80, 48, 153, 209);
    Shape2 = new TShape(this, K::Rectangle, 107, 72, 97, 41);
    Shape3 = new TShape(this, K::Circle, 104, 144, 20, 20);
    Shape4 = new TShape(this, K::Circle, 144, 144, 20, 20);
    Shape5 = new TShape(this, K::Circle, 184, 144, 20, 20);
    Shape6 = new TShape(this, K::Circle, 104, 184, 20, 20);
    Shape7 = new TShape(this, K::Circle, 144, 184, 20, 20);
    Shape8 = new TShape(this, K::Circle, 184, 184, 20, 20);
    Shape9 = new TShape(this, K::Rectangle, 184, 40, 25, 9);
    Shape10 = new TShape(this, K::Rectangle, 232, 72, 9, 25);
    Shape11 = new TShape(this, K::Rectangle, 232, 120, 9, 25);
    Shape12 = new TShape(this, K::Rectangle, 72, 72, 9, 73);
    Shape13 = new TShape(this, K::Rectangle, 98, 256, 113, 9);

    // The outline and the display are left out, so the list runs from Shape3 to Shape13, eleven
    // keys. ModelKeyShapes throws if the model has a different number of cells.
    KeyShapes = ModelKeyShapes(ModelBirch, {Shape3, Shape4, Shape5, Shape6, Shape7, Shape8, Shape9, Shape10,
                                            Shape11, Shape12, Shape13});
    // Built after KeyShapes is filled, since the label holds a reference to it and counts its keys
    // at once.
    KeyCoverage = new TKeyCoverageLabel(this, KeyShapes, jig.Run, ModelBirch, CoverageLeft, CoverageTop);
}
