/*
 * Builds error answers and, after a failed read, probes the connection to choose between 503 and
 * 500.
 */
#include "line/LineAnswers.h"

TAnswer ErrorAnswer(int status, const QString& error) {
    return {status, QJsonObject{{QStringLiteral("error"), error}}};
}

TAnswer ReadFailed(TLineSource& source, const QString& error) {
    if (!source.StillAnswers())
        return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    return ErrorAnswer(500, error);
}
