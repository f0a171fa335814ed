#pragma once
// The plain drawn shape of the test panels: a rectangle, rounded rectangle, rounded square or
// circle with a pen and a brush, placed at a pixel position inside its panel. Shapes made later
// are drawn over those made earlier (Qt stacks siblings in creation order).
#include <QColor>
#include <QWidget>

#include "decoders/TColor.h"

// The one place where a table colour becomes a Qt colour.
QColor QColorFromTColor(TColor colour);

enum class TShapeType { Rectangle, RoundRect, RoundSquare, Circle };

class TShape : public QWidget {
    Q_OBJECT
  public:
    // A shape with a black pen of width 1 and a white brush.
    TShape(QWidget* parent, TShapeType type, int left, int top, int width, int height);

    TShapeType Type() const { return type; }

    // Repaints only when the colour changes.
    void setBrushColor(TColor colour);
    TColor brushColor() const { return brush; }
    // No fill: only the outline is drawn and what lies below shows through.
    void setBrushClear(bool clear);
    bool brushClear() const { return clearBrush; }

    void setPenColor(TColor colour);
    TColor penColor() const { return pen; }
    void setPenWidth(int width);
    int penWidth() const { return penW; }

    // Times a change of look asked for a repaint.
    int RepaintRequests = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();

    TShapeType type;
    TColor brush = clWhite;
    TColor pen = clBlack;
    int penW = 1;
    bool clearBrush = false;
};

// A drawn key and the KeyResults cell whose colour it shows.
struct TKeyShape {
    TShape* shape;
    int cell;
};
