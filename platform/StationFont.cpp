#include "platform/StationFont.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
constexpr int NarrowestStretch = 50;

int InkWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).boundingRect(text).width();
}
} // namespace

QFont StationFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

QFont FontFitting(QFont font, const QString& text, int room) {
    if (InkWidth(font, text) <= room) return font;
    // A stretch is relative to an unstretched face: on a narrow face the first steps down from
    // 100 still widen it, and the loop passes them by as they do not fit either.
    for (int stretch = QFont::Unstretched - 1; stretch > NarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (InkWidth(font, text) <= room) return font;
    }
    font.setStretch(NarrowestStretch);
    return font;
}
