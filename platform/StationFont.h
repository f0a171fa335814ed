#pragma once
// The station's windows are laid out for MS Sans Serif. Where the machine has no such font, the
// narrow face of the free sans stands in: its widths come nearest, so captions fit the controls
// they were sized for (the plain face is wider: "Aspen" would not fit its 33-pixel button).
#include <QFont>

QFont StationFont(int pixelSize = 11);

// The font, or where text drawn in it would be wider than room pixels (its ink, not its
// advance), the same font narrowed just enough, down to half its width.
QFont FontFitting(QFont font, const QString& text, int room);
