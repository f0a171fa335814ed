#include "platform/SpeedButtonStyle.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <qdrawutil.h>

namespace {
constexpr int LatchedFaceDarker = 125; // percent, as QColor::darker takes it
constexpr int BevelWidth = 2;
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

    QStyleOptionToolButton label = *button;
    label.rect = button->rect.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth).translated(1, 1);
    label.state &= ~(State_Sunken | State_MouseOver);
    proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
}
