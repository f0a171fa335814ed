#include "line/JigCounters.h"

#include "records/LineSummary.h"
#include "records/RunFilterSql.h"
#include "records/SqlCalls.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace {
// The two questions with their values: over the line server's sums, which it adds up as runs
// arrive (records/LineSummary.h), or over the runs. The filter's period, station and model
// choose the runs (a unit's or a verdict's filter is no question of a jig's health).
struct TQuestions {
    QString runs;     // station, day, runs, runs that counted frames, frames received
    QString counters; // station, day, counter, its total, its total over the runs that counted frames
    QVariantList values;
};

TQuestions QuestionsOf(QSqlDatabase& db, const TRunFilter& filter) {
    if (KeepsLineSummary(db)) {
        const TRunWhere where = LineSumsWhere(filter, QStringLiteral("t"));
        const QString stationDay =
            QStringLiteral("SELECT t.station, ") + DayText(db, QStringLiteral("t.day"));
        return {
            stationDay +
                QStringLiteral(", SUM(t.all_runs), SUM(t.runs_with_frames), SUM(t.frames_received)"
                               " FROM line_days t") +
                where.Sql() + QStringLiteral(" GROUP BY t.station, t.day"),
            stationDay +
                QStringLiteral(", t.name, SUM(t.total), SUM(t.total_with_frames) FROM line_day_counters t") +
                where.Sql() + QStringLiteral(" GROUP BY t.station, t.day, t.name"),
            where.values};
    }
    const TRunWhere where = LineSumsWhere(filter, QStringLiteral("r"));
    QVariantList values = {QString::fromLatin1(FramesReceivedCounter)};
    values += where.values;
    return {QStringLiteral("SELECT r.station, r.day, COUNT(*), COUNT(f.run_id), COALESCE(SUM(f.value), 0)"
                           " FROM runs r LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                where.Sql() + QStringLiteral(" GROUP BY r.station, r.day"),
            QStringLiteral("SELECT r.station, r.day, c.name, SUM(c.value),"
                           " SUM(CASE WHEN f.run_id IS NULL THEN 0 ELSE c.value END)"
                           " FROM run_counters c JOIN runs r ON r.run_id = c.run_id"
                           " LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                where.Sql() + QStringLiteral(" GROUP BY r.station, r.day, c.name"),
            values};
}

bool Shown(const QString& name) {
    return name == QLatin1String("full_link_resets") || name == QLatin1String("transfers_lost") ||
           name.startsWith(QLatin1String("dropped_"));
}
} // namespace

std::optional<TJigCounters> JigCountersOf(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const TQuestions questions = QuestionsOf(db, filter);
    std::map<std::pair<QByteArray, QByteArray>, TJigDay> days;

    // The runs of each station and day, and those of them that counted their frames. Each
    // query is read to its end before the next (the PostgreSQL driver streams one at a time).
    QSqlQuery runs(db);
    if (!ExecFiltered(runs, questions.runs, questions.values, error)) return std::nullopt;
    while (runs.next()) {
        TJigDay& day = days[{runs.value(0).toString().toUtf8(), runs.value(1).toString().toUtf8()}];
        day.station = runs.value(0).toString();
        day.day = runs.value(1).toString();
        day.runs = runs.value(2).toInt();
        day.runsWithFrames = runs.value(3).toInt();
        day.framesReceived = runs.value(4).toLongLong();
    }
    if (!ReadToTheEnd(runs, error)) return std::nullopt;

    QSqlQuery counters(db);
    if (!ExecFiltered(counters, questions.counters, questions.values, error)) return std::nullopt;
    TJigCounters result;
    std::map<QByteArray, QString> dropped;
    while (counters.next()) {
        const QString name = counters.value(2).toString();
        if (!Shown(name)) continue;
        const auto key =
            std::make_pair(counters.value(0).toString().toUtf8(), counters.value(1).toString().toUtf8());
        const auto it = days.find(key);
        if (it == days.end()) continue;
        it->second.counts[name] = counters.value(3).toLongLong();
        it->second.countsWithFrames[name] = counters.value(4).toLongLong();
        if (name.startsWith(QLatin1String("dropped_"))) dropped[name.toUtf8()] = name;
    }
    if (!ReadToTheEnd(counters, error)) return std::nullopt;
    result.names = {QStringLiteral("full_link_resets"), QStringLiteral("transfers_lost")};
    for (const auto& [key, name] : dropped)
        result.names.push_back(name);
    for (auto& [key, day] : days)
        result.days.push_back(std::move(day));
    return result;
}
