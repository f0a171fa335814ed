/*
 * Sizes a label to its caption and draws wrapped text itself. SetCaption chooses between growing
 * sideways and wrapping, and paintEvent follows that choice.
 */
#include "panels/CaptionLabel.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int WrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
}

TCaptionLabel::TCaptionLabel(QWidget* parent, int left, int top, int width, int height)
    : QLabel(parent), designSize(width, height) {
    // Captions may carry bytes from the unit: never read them as markup.
    setTextFormat(Qt::PlainText);
    setGeometry(left, top, width, height);
}

void TCaptionLabel::SetCaption(const QString& caption) {
    setText(caption);
    const int wanted = sizeHint().width();
    const QWidget* parent = parentWidget();
    // right() is the last pixel inside, hence the + 1: contents 0 to 299 and x 100 leave 200.
    const int room = parent ? parent->contentsRect().right() + 1 - x() : wanted;
    // With less room than the design width the caption is not wrapped.
    wrapped = wanted > room && room >= designSize.width();
    if (!wrapped) {
        resize(std::max(width(), wanted), designSize.height());
    } else {
        // Measured with the flags paintEvent draws with, so the height fits the drawn lines.
        const QRect lines = fontMetrics().boundingRect(QRect(0, 0, room, 10000), WrapFlags, caption);
        resize(room, std::max(designSize.height(), lines.height()));
    }
    update();
}

void TCaptionLabel::paintEvent(QPaintEvent* event) {
    if (!wrapped) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), WrapFlags, text());
}
