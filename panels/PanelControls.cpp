/*
 * Makes the labels, buttons and shapes that panels are built from, and pairs a drawing's key
 * shapes with its model's key cells. Captions of labels made here go through TCaptionLabel, so
 * later changes should use SetCaption rather than the label's own setText.
 */
#include "panels/PanelControls.h"

#include "decoders/ModelKeys.h"

#include "panels/CaptionLabel.h"
#include "panels/TShape.h"
#include "platform/SpeedButtonStyle.h"
#include "platform/StationFont.h"

#include <QFont>
#include <QToolButton>

#include <stdexcept>

QFont PanelFont() {
    return StationFont();
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* label = new TCaptionLabel(parent, left, top, width, height);
    label->SetCaption(caption);
    return label;
}

// QLabel::setText is not virtual, so a call through a QLabel pointer would miss the growing and
// wrapping of TCaptionLabel; the cast finds the real type. A null label is ignored.
void SetCaption(QLabel* label, const QString& caption) {
    if (auto* captionLabel = dynamic_cast<TCaptionLabel*>(label))
        captionLabel->SetCaption(caption);
    else if (label)
        label->setText(caption);
}

QToolButton* MakeSpeedButton(QWidget* parent, const QString& caption, int left, int top, int width,
                             int height, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setGeometry(left, top, width, height);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(checkable);
    FitSpeedButtonCaption(button);
    return button;
}

TShape* MakeOutline(QWidget* parent, int left, int top, int width, int height) {
    auto* shape = new TShape(parent, TShapeType::Rectangle, left, top, width, height);
    shape->setBrushClear(true);
    shape->setPenWidth(2);
    return shape;
}

TShape* MakeHintedShape(QWidget* parent, TShapeType type, int left, int top, int width, int height,
                        const char* hint) {
    auto* shape = new TShape(parent, type, left, top, width, height);
    shape->setStatusTip(QString::fromLatin1(hint));
    return shape;
}

// Pairs by position: the first shape gets the first cell, and so on. The check catches a missing
// or extra shape but not two in the wrong order, so the caller's list must follow the model's cell
// order.
std::vector<TKeyShape> ModelKeyShapes(int32_t model, std::initializer_list<TShape*> shapes) {
    const std::span<const int> cells = ModelKeyCells(model);
    if (cells.size() != shapes.size())
        throw std::logic_error("a drawing's key shapes do not match its model's keys");
    std::vector<TKeyShape> keys;
    size_t i = 0;
    for (TShape* shape : shapes)
        keys.push_back({shape, cells[i++]});
    return keys;
}
