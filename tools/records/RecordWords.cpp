/*
 * Turns a run's context into phrases in a fixed order and leaves out what is empty, so callers can
 * join the list without stray separators. An override is worded when either its name or its reason
 * is there.
 */
#include "RecordWords.h"

QStringList RunContextWords(const TRunContext& context, const QString& repairCode) {
    QStringList words;
    if (!context.repairId.isEmpty())
        words << QStringLiteral("retest after repair %1")
                     .arg(repairCode.isEmpty() ? context.repairId : repairCode);
    if (context.referenceUnit) words << QStringLiteral("reference unit");
    if (!context.overrideBy.isEmpty() || !context.overrideReason.isEmpty())
        words << QStringLiteral("override by %1: %2").arg(context.overrideBy, context.overrideReason);
    if (!context.unitStatus.isEmpty())
        words << QStringLiteral("status at the scan: %1").arg(context.unitStatus);
    return words;
}
