#include "line/JigCounters.h"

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

TWhere WhereOf(const TRunFilter& filter) {
    QStringList terms;
    TWhere where;
    const auto add = [&](const QString& value, const char* term) {
        if (value.isEmpty()) return;
        terms << QString::fromLatin1(term);
        where.values << value;
    };
    add(filter.fromDay, "r.day >= ?");
    add(filter.toDay, "r.day <= ?");
    add(filter.station, "r.station = ?");
    add(filter.model, "r.model = ?");
    if (!terms.isEmpty()) where.sql = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return where;
}

bool Exec(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text().simplified();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (query.exec()) return true;
    *error = query.lastError().text().simplified();
    return false;
}

bool ReadToTheEnd(const QSqlQuery& query, QString* error) {
    if (query.lastError().type() == QSqlError::NoError) return true;
    *error = query.lastError().text().simplified();
    return false;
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
    QSqlQuery runs(db);
    QVariantList values = {frames};
    values += where.values;
    if (!Exec(runs,
              QStringLiteral("SELECT r.station, r.day, COUNT(*), COUNT(f.run_id), COALESCE(SUM(f.value), 0)"
                             " FROM runs r LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                  where.sql + QStringLiteral(" GROUP BY r.station, r.day"),
              values, error))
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
    if (!Exec(counters,
              QStringLiteral("SELECT r.station, r.day, c.name, SUM(c.value),"
                             " SUM(CASE WHEN f.run_id IS NULL THEN 0 ELSE c.value END)"
                             " FROM run_counters c JOIN runs r ON r.run_id = c.run_id"
                             " LEFT JOIN run_counters f ON f.run_id = r.run_id AND f.name = ?") +
                  where.sql + QStringLiteral(" GROUP BY r.station, r.day, c.name"),
              values, error))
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
