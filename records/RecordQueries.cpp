#include "records/RecordQueries.h"

#include "records/CsvLine.h"
#include "records/RunRecord.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <map>
#include <tuple>

namespace {
constexpr int ProgressEvery = 500;

// The WHERE clause of filter over the runs table aliased r, and its values in order.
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
    add(filter.serialNumber, "r.serial_number = ?");
    add(filter.model, "r.model = ?");
    add(filter.verdict.toUpper(), "r.verdict = ?");
    add(filter.station, "r.station = ?");
    add(filter.fromDay, "r.day >= ?");
    add(filter.toDay, "r.day <= ?");
    if (!terms.isEmpty()) where.sql = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return where;
}

bool Run(QSqlQuery& query, const QString& sql, const TWhere& where, QString* error) {
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text().simplified();
        return false;
    }
    for (const QVariant& value : where.values)
        query.addBindValue(value);
    if (query.exec()) return true;
    *error = query.lastError().text().simplified();
    return false;
}

const char* const RunColumns[] = {"run_id",  "serial_number",   "model",   "unit_version", "operator",
                                  "station", "station_version", "started", "ended",        "verdict"};
constexpr int RunColumnCount = static_cast<int>(sizeof RunColumns / sizeof RunColumns[0]);

QString RunSelect(const QString& where) {
    QStringList columns;
    for (const char* column : RunColumns)
        columns << QStringLiteral("r.") + QLatin1String(column);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM runs r") +
           where + QStringLiteral(" ORDER BY r.started_utc, r.run_id");
}
} // namespace

std::optional<std::vector<TRunSummary>> ListRuns(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const TWhere where = WhereOf(filter);
    QSqlQuery query(db);
    if (!Run(query,
             QStringLiteral(
                 "SELECT r.run_id, r.started, r.serial_number, r.model, r.verdict, r.station, r.operator"
                 " FROM runs r") +
                 where.sql + QStringLiteral(" ORDER BY r.started_utc, r.run_id"),
             where, error))
        return std::nullopt;
    std::vector<TRunSummary> runs;
    while (query.next())
        runs.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                        query.value(6).toString()});
    return runs;
}

std::optional<std::vector<TYieldRow>> YieldOf(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    using Key = std::tuple<QString, QString, QString>;
    std::map<Key, TYieldRow> rows;
    const TWhere where = WhereOf(filter);

    // A unit's first run of its model is found over all its runs, not only the filtered ones:
    // a retest on the day asked for is no first pass. Each selected run looks for an earlier
    // one of its unit through the serial number's index, so a day's yield reads only that day.
    QSqlQuery query(db);
    const QString firstRuns = QStringLiteral(
        "SELECT r.model, r.day, r.station, COUNT(*),"
        " SUM(CASE WHEN r.verdict = 'PASS' THEN 1 ELSE 0 END),"
        " SUM(first_run), SUM(CASE WHEN r.verdict = 'PASS' THEN first_run ELSE 0 END)"
        " FROM (SELECT r.*, CASE WHEN EXISTS (SELECT 1 FROM runs p WHERE p.serial_number = r.serial_number"
        " AND p.model = r.model AND (p.started_utc < r.started_utc OR (p.started_utc = r.started_utc"
        " AND p.run_id < r.run_id))) THEN 0 ELSE 1 END AS first_run FROM runs r");
    if (!Run(query, firstRuns + where.sql + QStringLiteral(") r GROUP BY r.model, r.day, r.station"), where,
             error))
        return std::nullopt;
    while (query.next()) {
        TYieldRow row;
        row.model = query.value(0).toString();
        row.day = query.value(1).toString();
        row.station = query.value(2).toString();
        row.runs = query.value(3).toInt();
        row.passed = query.value(4).toInt();
        row.firstRuns = query.value(5).toInt();
        row.firstRunsPassed = query.value(6).toInt();
        rows[{row.model, row.day, row.station}] = row;
    }

    QSqlQuery failures(db);
    const QString failed = QStringLiteral("SELECT r.model, r.day, r.station, s.name, COUNT(*) AS n"
                                          " FROM steps s JOIN runs r ON r.run_id = s.run_id");
    QString failedWhere = where.sql.isEmpty() ? QStringLiteral(" WHERE s.result = 'failed'")
                                              : where.sql + QStringLiteral(" AND s.result = 'failed'");
    if (!Run(failures,
             failed + failedWhere +
                 QStringLiteral(" GROUP BY r.model, r.day, r.station, s.name ORDER BY n DESC, s.name"),
             where, error))
        return std::nullopt;
    while (failures.next()) {
        auto it = rows.find(
            {failures.value(0).toString(), failures.value(1).toString(), failures.value(2).toString()});
        if (it == rows.end() || it->second.mostFailed.size() >= MostFailedSteps) continue;
        it->second.mostFailed.push_back({failures.value(3).toString(), failures.value(4).toInt()});
    }

    std::vector<TYieldRow> result;
    result.reserve(rows.size());
    for (auto& [key, row] : rows)
        result.push_back(std::move(row));
    return result;
}

bool ExportRuns(QSqlDatabase& db, const TRunFilter& filter, ExportFormat format, QIODevice& out,
                QString* error, const std::function<void(int, int)>& progress) {
    const TWhere where = WhereOf(filter);
    int total = 0;
    {
        QSqlQuery count(db);
        if (!Run(count, QStringLiteral("SELECT COUNT(*) FROM runs r") + where.sql, where, error))
            return false;
        if (count.next()) total = count.value(0).toInt();
    }
    QSqlQuery runs(db);
    QSqlQuery steps(db);
    QSqlQuery counters(db);
    const QString order = QStringLiteral(" ORDER BY r.started_utc, r.run_id");
    if (!Run(runs, RunSelect(where.sql), where, error) ||
        !Run(steps,
             QStringLiteral("SELECT s.run_id, s.position, s.name, s.kind, s.result, s.detail, s.at"
                            " FROM steps s JOIN runs r ON r.run_id = s.run_id") +
                 where.sql + order + QStringLiteral(", s.position"),
             where, error) ||
        !Run(counters,
             QStringLiteral(
                 "SELECT c.run_id, c.name, c.value FROM run_counters c JOIN runs r ON r.run_id = c.run_id") +
                 where.sql + order + QStringLiteral(", c.name"),
             where, error))
        return false;

    const auto write = [&](const QByteArray& bytes) {
        if (out.write(bytes) == bytes.size()) return true;
        *error = out.errorString();
        return false;
    };
    if (format == ExportFormat::Csv) {
        QStringList header;
        for (const char* column : RunColumns)
            header << QString::fromLatin1(column);
        header << QStringLiteral("step_position") << QStringLiteral("step") << QStringLiteral("step_kind")
               << QStringLiteral("step_result") << QStringLiteral("step_detail") << QStringLiteral("step_at");
        if (!write(CsvLine(header))) return false;
    } else if (!write("[\n")) {
        return false;
    }

    bool haveStep = steps.next();
    bool haveCounter = counters.next();
    int done = 0;
    while (runs.next()) {
        const QString id = runs.value(0).toString();
        QStringList runFields;
        for (int i = 0; i < RunColumnCount; ++i)
            runFields << runs.value(i).toString();
        TRun run;
        QByteArray lines;
        for (; haveStep && steps.value(0).toString() == id; haveStep = steps.next()) {
            const QStringList stepFields = {steps.value(1).toString(), steps.value(2).toString(),
                                            steps.value(3).toString(), steps.value(4).toString(),
                                            steps.value(5).toString(), steps.value(6).toString()};
            if (format == ExportFormat::Csv) {
                lines += CsvLine(runFields + stepFields);
                continue;
            }
            TRunStep step;
            step.name = stepFields[1];
            StepKindFromName(stepFields[2], &step.kind);
            StepResultFromName(stepFields[3], &step.result);
            step.detail = stepFields[4];
            step.at = RunTimeFromText(stepFields[5]);
            run.steps.push_back(step);
        }
        for (; haveCounter && counters.value(0).toString() == id; haveCounter = counters.next())
            run.counters.push_back({counters.value(1).toString(), counters.value(2).toLongLong()});
        if (format == ExportFormat::Csv) {
            if (lines.isEmpty())
                lines = CsvLine(runFields + QStringList{QString(), QString(), QString(), QString(), QString(),
                                                        QString()});
        } else {
            // The shape of the station's own record file, with the verdict as stored.
            run.id = id;
            run.serialNumber = runFields[1];
            run.model = runFields[2];
            run.unitVersion = runFields[3];
            run.operatorName = runFields[4];
            run.station = runFields[5];
            run.stationVersion = runFields[6];
            run.started = RunTimeFromText(runFields[7]);
            run.ended = RunTimeFromText(runFields[8]);
            QJsonObject object = RunJsonObject(run);
            object.insert(QStringLiteral("verdict"), runFields[9]);
            lines = (done > 0 ? ",\n" : "") + QJsonDocument(object).toJson(QJsonDocument::Compact);
        }
        if (!write(lines)) return false;
        ++done;
        if (progress && (done % ProgressEvery == 0 || done == total)) progress(done, total);
    }
    if (format == ExportFormat::Json && !write(done > 0 ? "\n]\n" : "]\n")) return false;
    return true;
}
