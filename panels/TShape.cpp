/*
 * Draws one panel shape from its stored colours, pen width and kind. The setters store a changed
 * value and call Changed(), which counts the request and schedules a repaint; paintEvent() later
 * draws from the fields alone.
 */
#include "panels/TShape.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

// Red sits in the lowest byte, the reverse of Qt's 0xRRGGBB: clYellow, 0x00FFFF, gives red 255,
// green 255, blue 0.
QColor QColorFromTColor(TColor colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

TShape::TShape(QWidget* parent, TShapeType shapeType, int left, int top, int width, int height)
    : QWidget(parent), type(shapeType) {
    setGeometry(left, top, width, height);
}

void TShape::setBrushColor(TColor colour) {
    if (colour == brush) return;
    brush = colour;
    Changed();
}

void TShape::setBrushClear(bool clear) {
    if (clear == clearBrush) return;
    clearBrush = clear;
    Changed();
}

void TShape::setPenColor(TColor colour) {
    if (colour == pen) return;
    pen = colour;
    Changed();
}

void TShape::setPenWidth(int width) {
    // Clamped before the comparison, so -2 on a shape without a pen changes nothing.
    width = std::max(width, 0);
    if (width == penW) return;
    penW = width;
    Changed();
}

void TShape::Changed() {
    ++RepaintRequests;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, type != TShapeType::Rectangle);
    if (penW > 0) {
        QPen qpen(QColorFromTColor(pen));
        qpen.setWidth(penW);
        qpen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(qpen);
    } else {
        // Needed because Qt draws a pen of width 0 as a one-pixel line.
        painter.setPen(Qt::NoPen);
    }
    if (clearBrush)
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(QColorFromTColor(brush));

    // Keep the whole pen inside the widget: inset by half the pen width.
    const qreal inset = penW / 2.0;
    QRectF r(inset, inset, width() - 2 * inset, height() - 2 * inset);
    if (type == TShapeType::RoundSquare || type == TShapeType::Circle) {
        // Centres a square in the widget, so unequal sides do not give an oval.
        const qreal side = std::min(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    // A 30 by 12 shape with pen 1 leaves 29 by 11, hence radius 2.75.
    const qreal radius = std::min(r.width(), r.height()) / 4;
    switch (type) {
    case TShapeType::Rectangle: painter.drawRect(r); break;
    case TShapeType::RoundRect:
    case TShapeType::RoundSquare: painter.drawRoundedRect(r, radius, radius); break;
    case TShapeType::Circle: painter.drawEllipse(r); break;
    }
}
