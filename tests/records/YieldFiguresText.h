#pragma once
// A yield's counts in one line, so that a case that fails shows them all.
#include "records/UnitYield.h"

#include <QString>

inline QString YieldFiguresText(const TYieldCounts& c) {
    return QStringLiteral("runs %1 pass %2 fail %3 incomplete %4 | units %5 first %6 second %7 final %8 "
                          "undecided %9")
        .arg(c.runs)
        .arg(c.passed)
        .arg(c.failed)
        .arg(c.incomplete)
        .arg(c.units)
        .arg(c.firstPass)
        .arg(c.secondPass)
        .arg(c.finalPass)
        .arg(c.undecidedUnits);
}
