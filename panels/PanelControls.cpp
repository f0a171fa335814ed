#include "panels/PanelControls.h"

#include "panels/TShape.h"

#include <QFont>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

QFont PanelFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* label = new QLabel(parent);
    // Captions may carry bytes from the unit: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    SetCaption(label, caption);
    return label;
}

void SetCaption(QLabel* label, const QString& caption) {
    if (!label) return;
    label->setText(caption);
    const int wanted = label->sizeHint().width();
    if (wanted > label->width()) label->resize(wanted, label->height());
}

QToolButton* MakeSpeedButton(QWidget* parent, const QString& caption, int left, int top, int width,
                             int height, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setGeometry(left, top, width, height);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(checkable);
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
