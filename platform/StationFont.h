#pragma once
// The station's windows are laid out for MS Sans Serif. Where the machine has no such font, the
// narrow face of the free sans stands in: its widths come nearest, so captions fit the controls
// they were sized for (the plain face is wider: "Aspen" would not fit its 33-pixel button).
#include <QFont>

QFont StationFont(int pixelSize = 11);
