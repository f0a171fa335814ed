// The drawn shape on its own: what it paints, in which colour, over what, and when it asks to
// be repainted.
#include "outcome/Jig.h"
#include "panels/TAspen_Form.h"
#include "panels/TShape.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
// The parent's background shows where a shape paints nothing.
class Canvas : public QWidget {
  public:
    // The colour must equal Background below, which the tests compare unpainted pixels with.
    // Without auto-fill the canvas would not reliably paint that colour behind its shapes.
    Canvas() {
        resize(100, 100);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(10, 20, 30));
        setPalette(p);
    }
    // Each call renders the canvas and its children into a fresh image, so a reading shows the
    // state after the latest setter, with no window shown and no event loop run.
    QColor At(int x, int y) { return grab().toImage().pixelColor(x, y); }
};

const QColor Background(10, 20, 30);
} // namespace

TEST(ShapeTest, TableColoursArePaintedAsTheirQtColours) {
    struct Case {
        TColor colour;
        QColor painted;
    };
    // A TColor keeps red in its lowest byte: 0x123456 is red 0x56, green 0x34, blue 0x12. The last
    // case has three different bytes, so a swap of red and blue cannot go unnoticed.
    const Case cases[] = {{clWhite, QColor(255, 255, 255)}, {clRed, QColor(255, 0, 0)},
                          {clGreen, QColor(0, 128, 0)},     {clYellow, QColor(255, 255, 0)},
                          {clGray, QColor(128, 128, 128)},  {0x123456, QColor(0x56, 0x34, 0x12)}};
    Canvas canvas;
    auto* shape = new TShape(&canvas, TShapeType::Rectangle, 10, 10, 40, 40);
    for (const Case& c : cases) {
        shape->setBrushColor(c.colour);
        EXPECT_EQ(canvas.At(30, 30), c.painted) << std::hex << c.colour;
        EXPECT_EQ(canvas.At(10, 10), QColor(Qt::black)) << "the pen outlines the shape";
    }
}

TEST(ShapeTest, CircleAndRoundedShapesLeaveTheirCornersUnpainted) {
    for (TShapeType type : {TShapeType::Circle, TShapeType::RoundRect, TShapeType::RoundSquare}) {
        Canvas canvas;
        auto* shape = new TShape(&canvas, type, 0, 0, 40, 40);
        shape->setBrushColor(clRed);
        // (1, 1) lies inside the shape's 40 by 40 place but outside its rounding, so the canvas
        // must show through; (20, 20) is the middle.
        EXPECT_EQ(canvas.At(1, 1), Background) << static_cast<int>(type);
        EXPECT_EQ(canvas.At(20, 20), QColor(255, 0, 0)) << static_cast<int>(type);
    }
}

TEST(ShapeTest, SquareAndCircleKeepTheirSideInAnOblongPlace) {
    // 60 wide, 20 high: a circle and a rounded square of side 20 in the middle.
    for (TShapeType type : {TShapeType::Circle, TShapeType::RoundSquare}) {
        Canvas canvas;
        auto* shape = new TShape(&canvas, type, 0, 0, 60, 20);
        shape->setBrushColor(clRed);
        // A side of 20 centred in a width of 60 covers x from 20 to 39. So x = 30 is filled, while
        // 5 and 55 fall in the empty strips at either end.
        EXPECT_EQ(canvas.At(30, 10), QColor(255, 0, 0));
        EXPECT_EQ(canvas.At(5, 10), Background);
        EXPECT_EQ(canvas.At(55, 10), Background);
    }
}

TEST(ShapeTest, LaterShapesAreDrawnOverEarlierOnesAndUnfilledOnesShowWhatIsBelow) {
    Canvas canvas;
    auto* below = new TShape(&canvas, TShapeType::Rectangle, 0, 0, 60, 60);
    below->setBrushColor(clRed);
    auto* over = new TShape(&canvas, TShapeType::Rectangle, 30, 30, 60, 60);
    over->setBrushColor(clGreen);
    auto* outline = new TShape(&canvas, TShapeType::Rectangle, 5, 5, 20, 20);
    outline->setBrushClear(true);
    outline->setPenWidth(2);

    // (45, 45) is inside both filled rectangles, so the one made later wins. (95, 95) is past the
    // green one, which ends at 89, and so outside all three.
    EXPECT_EQ(canvas.At(45, 45), QColor(0, 128, 0));
    EXPECT_EQ(canvas.At(15, 15), QColor(255, 0, 0)) << "inside the outline";
    // The outline starts at x = 5, so x = 6 is its second column, black only if the pen's two
    // pixels both fall inside the shape's place.
    EXPECT_EQ(canvas.At(6, 15), QColor(Qt::black)) << "the outline's two-pixel pen";
    EXPECT_EQ(canvas.At(95, 95), Background);
}

TEST(ShapeTest, AsksForARepaintOnlyWhenItsLookChanges) {
    Canvas canvas;
    auto* shape = new TShape(&canvas, TShapeType::Circle, 0, 0, 20, 20);
    // These three values are what a new shape already has, so no setter may count a repaint. Of
    // the two red calls after them only the first changes anything, which makes the count 1.
    shape->setBrushColor(clWhite);
    shape->setPenWidth(1);
    shape->setBrushClear(false);
    EXPECT_EQ(shape->RepaintRequests, 0);
    shape->setBrushColor(clRed);
    shape->setBrushColor(clRed);
    EXPECT_EQ(shape->RepaintRequests, 1);
    EXPECT_EQ(shape->brushColor(), clRed);
}

TEST(ShapeTest, ItsHintReachesTheMainWindowsStatusBar) {
    // The jig is declared before the window, so it is destroyed after the form that was built on
    // it; the window owns the form once it is the central widget.
    TJig jig;
    QMainWindow main;
    QStatusBar* bar = main.statusBar();
    auto* form = new TTAspen_Form_Main(jig);
    main.setCentralWidget(form);
    // Events are sent by hand because no real pointer moves here; sendEvent returns only after
    // delivery, so the status bar can be read at once.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form->Shape3, &enter);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Select Key. (Display number 1)"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->Shape3, &leave);
    EXPECT_EQ(bar->currentMessage(), QString());
}
