#pragma once
// The station's style: the platform's own, except that a latched speed button (a checked tool
// button) is drawn as the bench PCs draw a speed button that is down: a sunken bevel around a
// darker face, its caption pressed in by a pixel. The platform's style would only tint it.
#include <QProxyStyle>

class QToolButton;

class TSpeedButtonStyle : public QProxyStyle {
  public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};

// Narrows a speed button's font where its caption would touch or pass the button's frame, as
// the stand-in face is wider than the one the buttons were sized for; others keep their font.
void FitSpeedButtonCaption(QToolButton* button);
