/*
 * Lays out the drawing of the Aspen control head at fixed positions and sorts its shapes into two
 * lists. The keys are paired with the model's cells and counted by the coverage label; the other
 * list holds the segments and decimal point of the drawn digit, which the start-up state resets.
 */
#include "panels/TAspen_Form.h"

#include "outcome/Jig.h"

#include "decoders/Rxfunc_unit.h"
#include "panels/KeyCoverage.h"
#include "panels/PanelControls.h"

namespace {
using K = TShapeType;

} // namespace

Qt::WindowFlags TTAspen_Form_Main::SubWindowFlags() {
    // No title bar and no title-bar controls: the panel always fills the workspace.
    return Qt::SubWindow | Qt::FramelessWindowHint;
}

TTAspen_Form_Main::TTAspen_Form_Main(TJig& owner, QWidget* parent) : TPanelForm(parent), jig(owner) {
    setWindowTitle(QStringLiteral("Test Aspen"));
    setStatusTip(QStringLiteral("Test Aspen Control Head."));
    setFont(PanelFont());
    resize(640, 390);

    Shape1 = MakeOutline(this, 80, 48, 153, 209);
    Shape3 = MakeHintedShape(this, K::Circle, 104, 160, 30, 30, "Select Key. (Display number 1)");
    Shape4 = MakeHintedShape(this, K::Circle, 152, 168, 20, 20, "Down Key.  ( Displays number 2)");
    Shape5 = MakeHintedShape(this, K::Circle, 184, 168, 20, 20, "Up key.  (Displays number 3)");
    Shape9 = MakeHintedShape(this, K::Rectangle, 184, 40, 25, 9, "On/Off Key.  (Displays number 4)");
    Shape12 = MakeHintedShape(this, K::Rectangle, 72, 72, 9, 73, "PTT Key.  (Displays number 8.)");
    Shape2 = new TShape(this, K::Rectangle, 144, 72, 24, 5);
    Shape6 = new TShape(this, K::Rectangle, 136, 80, 5, 22);
    Shape7 = new TShape(this, K::Rectangle, 171, 80, 5, 22);
    Shape8 = new TShape(this, K::Rectangle, 144, 104, 24, 5);
    Shape10 = new TShape(this, K::Rectangle, 136, 112, 5, 22);
    Shape11 = new TShape(this, K::Rectangle, 144, 136, 24, 5);
    Shape13 = new TShape(this, K::Rectangle, 171, 112, 5, 22);
    Shape14 = MakeHintedShape(this, K::Rectangle, 100, 256, 113, 9, "Cradle Key.  (Displays symbol u)");
    Shape15 = new TShape(this, K::Rectangle, 184, 133, 7, 7);

    // The shapes' numbers do not tell keys from segments: Shape14 is a key between two segments.
    // These two lists do, and a shape belongs in one of them at most.
    KeyShapes = ModelKeyShapes(ModelAspen, {Shape3, Shape4, Shape5, Shape9, Shape12, Shape14});
    DigitShapes = {Shape2, Shape6, Shape7, Shape8, Shape10, Shape11, Shape13, Shape15};
    // Must follow the filling of KeyShapes: the label counts the keys while it is built, and on an
    // empty table it would show "Keys 0 of 0" until the count of working keys changed.
    KeyCoverage = new TKeyCoverageLabel(this, KeyShapes, jig.Run, ModelAspen, CoverageLeft, CoverageTop);
}

void TTAspen_Form_Main::ShowStartUpState() {
    // Whichever digit was lit, all its segments go back to white; the key shapes are not touched.
    for (TShape* segment : DigitShapes)
        segment->setBrushColor(clWhite);
}
