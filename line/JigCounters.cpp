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
struct TWhere {
    QString sql;
    QVariantList values;
};

// The period, station and model of the filter (a unit's or a verdict's filter is no question of
// a jig's health).
TWhere WhereOf(const TRunFilter& filter) {
    TRunFilter period = filter;
    period.serialNumber.clear();
    const TRunWhere where = RunFilterWhere(period, QStringLiteral("r"), VerdictTerm::Left);
    return {where.Sql(), where.values};
}

bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
    return ExecFiltered(query, sql, values, error);
}

bool Shown(const QString& name) {
    return name == QLatin1String("full_link_resets") || name == QLatin1String("transfers_lost") ||
           name.startsWith(QLatin1String("dropped_"));
}
} // namespace

std::optional<TJigCounters> JigCountersOf(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const TWhere where = WhereOf(filter);
    const QString frames = QString::fromLatin1(FramesReceivedCounter);
    std::map<std::pair<QByteArray, QByteArray>, TJigDay> days;

    // The runs of each station and day, and those of them that counted their frames. Each
    // query is read to its end before the next (the PostgreSQL driver streams one at a time).
    // The line's server adds them up as runs arrive (records/LineSummary.h).
    const bool sums = KeepsLineSummary(db);
    const TRunWhere inSums = LineSumsWhere(filter, QStringLiteral("t"));
    QSqlQuery runs(db);
    QVariantList values = {frames};
    values += where.values;
    if (!(sums ? Exec(runs,
                      QStringLiteral("SELECT t.station, ") + DayText(db, QStringLiteral("t.day")) +
                          QStringLiteral(", SUM(t.all_runs), SUM(t.runs_with_frames), SUM(t.frames_received)"
                                         " FROM line_days t") +
                          inSums.Sql() + QStringLiteral(" GROUP BY t.station, t.day"),
                      inSums.values, error)
               : Exec(runs,
                      QStringLiteral(
                          "SELECT r.station, r.day, COUNT(*), COUNT(f.run_id), COALESCE(SUM(f.value), 0)"
                          " FROM runs r LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                          where.sql + QStringLiteral(" GROUP BY r.station, r.day"),
                      values, error)))
        return std::nullopt;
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
    if (!(sums ? Exec(counters,
                      QStringLiteral("SELECT t.station, ") + DayText(db, QStringLiteral("t.day")) +
                          QStringLiteral(", t.name, SUM(t.total), SUM(t.total_with_frames)"
                                         " FROM line_day_counters t") +
                          inSums.Sql() + QStringLiteral(" GROUP BY t.station, t.day, t.name"),
                      inSums.values, error)
               : Exec(counters,
                      QStringLiteral("SELECT r.station, r.day, c.name, SUM(c.value),"
                                     " SUM(CASE WHEN f.run_id IS NULL THEN 0 ELSE c.value END)"
                                     " FROM run_counters c JOIN runs r ON r.run_id = c.run_id"
                                     " LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                          where.sql + QStringLiteral(" GROUP BY r.station, r.day, c.name"),
                      values, error)))
        return std::nullopt;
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
