// /api/run/ID: the run as LoadRun reads it, in the object velmar-records export --json writes
// (RunJsonObject: its steps, counters and context).
#include "line/LineAnswers.h"
#include "records/RecordStore.h"
#include "records/RunRecord.h"

TAnswer RunAnswer(TLineSource& source, const QString& runId) {
    QString error;
    QSqlDatabase* db = source.Db(&error);
    if (!db) return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    const std::optional<TRun> run = LoadRun(*db, runId, &error);
    // LoadRun does not tell a missing run from a failed read: the connection does.
    if (!run) return source.StillAnswers() ? ErrorAnswer(404, error) : ReadFailed(source, error);
    return {200, RunJsonObject(*run)};
}
