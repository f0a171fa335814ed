#include "platform/SpeedButtonStyle.h"

#include "platform/StationFont.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <qdrawutil.h>

namespace {
constexpr int LatchedFaceDarker = 125; // percent, as QColor::darker takes it
constexpr int BevelWidth = 2;
// Each side of a caption: the latched button's bevel and a pixel clear of it (the raised
// button's frame is narrower).
constexpr int CaptionClearance = BevelWidth + 1;

QString WithoutMnemonic(QString caption) {
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}
} // namespace

void TSpeedButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control != CC_ToolButton || !button || !(button->state & State_On) ||
        button->features & QStyleOptionToolButton::MenuButtonPopup) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QBrush face(button->palette.button().color().darker(LatchedFaceDarker));
    qDrawWinButton(painter, button->rect, button->palette, true, &face);

    // The caption is pressed in by a pixel, sideways only where it stays a pixel clear of the
    // bevel.
    QStyleOptionToolButton label = *button;
    label.rect = button->rect.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
    const int ink = button->fontMetrics.boundingRect(WithoutMnemonic(button->text)).width();
    label.rect.translate(label.rect.width() - ink >= 4 ? 1 : 0, 1);
    label.state &= ~(State_Sunken | State_MouseOver);
    proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
}

void FitSpeedButtonCaption(QToolButton* button) {
    button->setFont(
        FontFitting(button->font(), WithoutMnemonic(button->text()), button->width() - 2 * CaptionClearance));
}
