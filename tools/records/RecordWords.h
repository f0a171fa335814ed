#pragma once
// A record's parts in the words the tool prints them with.
#include "outcome/Run.h"

#include <QString>
#include <QStringList>

// What the line knew of the unit when the run was made: "retest after repair R12", "reference
// unit", "override by NAME: REASON", "status at the scan: failed once". repairCode names the
// repair the run retests (its id when empty).
QStringList RunContextWords(const TRunContext& context, const QString& repairCode);
