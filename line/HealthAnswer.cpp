// /api/health: per station and day the jigs' link counters, and per thousand frames received
// where the runs counted their frames; runs that did not are told apart ("frames not counted").
#include "line/AnswerFilter.h"
#include "line/JigCounters.h"
#include "line/LineAnswers.h"

#include <QJsonArray>

// Gives one row per station and day from JigCountersOf. As in FailuresAnswer, a question that does
// not read is refused before the records are opened.
TAnswer HealthAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today) {
    TRunFilter filter;
    QString error;
    if (!FilterOfQuestion(question, {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("station")},
                          today, &filter, &error))
        return ErrorAnswer(400, error);
    QSqlDatabase* db = source.Db(&error);
    if (!db) return ErrorAnswer(503, QStringLiteral("The records cannot be read now: ") + error);
    const std::optional<TJigCounters> counters = JigCountersOf(*db, filter, &error);
    if (!counters) return ReadFailed(source, error);

    QJsonArray rows;
    for (const TJigDay& day : counters->days) {
        QJsonObject counts;
        QJsonObject perThousand;
        for (const QString& name : counters->names) {
            // A counter the day does not have is written as 0, so each row carries the same names.
            counts.insert(name, day.counts.count(name) ? day.counts.at(name) : 0);
            // Only counts from runs that also counted their frames go into the rate, or it would
            // come out too high. With 10 drops in a day, 4 of them in runs that received 2000
            // frames, the rate is 1000 * 4 / 2000 = 2, not 5.
            const qint64 withFrames = day.countsWithFrames.count(name) ? day.countsWithFrames.at(name) : 0;
            // Without frames there is no rate: null keeps that apart from a true 0 and avoids
            // dividing by zero.
            perThousand.insert(name, day.framesReceived > 0
                                         ? QJsonValue(1000.0 * withFrames / day.framesReceived)
                                         : QJsonValue(QJsonValue::Null));
        }
        rows.append(QJsonObject{{QStringLiteral("station"), day.station},
                                {QStringLiteral("day"), day.day},
                                {QStringLiteral("runs"), day.runs},
                                {QStringLiteral("runs_with_frames"), day.runsWithFrames},
                                {QStringLiteral("frames_received"), day.framesReceived},
                                {QStringLiteral("counts"), counts},
                                {QStringLiteral("per_thousand_frames"), perThousand}});
    }
    // A QJsonObject keeps its keys sorted, so the intended order, the two fixed counters before
    // the dropped_ ones, has to travel in an array of its own.
    QJsonArray names;
    for (const QString& name : counters->names)
        names.append(name);
    return {200,
            QJsonObject{{QStringLiteral("period"), QJsonObject{{QStringLiteral("from"), filter.fromDay},
                                                               {QStringLiteral("to"), filter.toDay},
                                                               {QStringLiteral("station"), filter.station}}},
                        {QStringLiteral("counters"), names},
                        {QStringLiteral("rows"), rows}}};
}
