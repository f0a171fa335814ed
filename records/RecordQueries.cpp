#include "records/RecordQueries.h"

#include "records/CsvLine.h"
#include "records/RecordSchema.h"
#include "records/RunFilterSql.h"
#include "records/RunRecord.h"
#include "records/SqlCalls.h"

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
    // Either empty or starting with a blank and WHERE, so it can be appended straight after a FROM
    // clause. It holds one question mark for each entry in values, in the same order.
    QString sql;
    QVariantList values;
};

TWhere WhereOf(const TRunFilter& filter) {
    const TRunWhere where = RunFilterWhere(filter);
    return {where.Sql(), where.values};
}

bool Run(QSqlQuery& query, const QString& sql, const TWhere& where, QString* error) {
    return ExecFiltered(query, sql, where.values, error);
}

// This order is at once the SELECT list, the CSV header and the JSON keys. run_id must stay first,
// since ExportRuns takes column 0 as the run's id.
const char* const RunColumns[] = {"run_id",  "serial_number",   "model",   "unit_version", "operator",
                                  "station", "station_version", "started", "ended",        "verdict"};
constexpr int RunColumnCount = static_cast<int>(sizeof RunColumns / sizeof RunColumns[0]);

QString RunOrder(const QSqlDatabase& db, const QString& alias) {
    return QStringLiteral(" ORDER BY ") + alias + QStringLiteral(".started_utc, ") +
           ByBytes(db, alias + QStringLiteral(".run_id"));
}

// The export reads one query only: Qt's PostgreSQL driver streams one query at a time on a
// connection and drops what is left of a query's rows when the next is run. Each run comes as
// its own row, then its steps in order, then (for JSON) its counters, all in the runs' order.
// The columns: run_id, part, step position, then nine fields (a run's serial_number ... verdict;
// a step's name, kind, result, detail, at; a counter's name) and a counter's value.
enum { RunPart = 0, StepPart = 1, CounterPart = 2 };

QString ContextNulls() {
    return QStringLiteral(", NULL, NULL, NULL, NULL, NULL, NULL");
}

// With context, each run's row also holds its run_context (k0 whether it has one, k1..k5 its
// fields), NULL in the other parts' rows.
QString ExportSelect(const QSqlDatabase& db, const QString& where, bool withCounters, bool withContext) {
    QStringList runFields;
    for (int i = 1; i < RunColumnCount; ++i)
        runFields << QStringLiteral("r.%1 AS f%2").arg(QLatin1String(RunColumns[i])).arg(i);
    QString parts =
        QStringLiteral("SELECT r.started_utc, r.run_id, 0 AS part, 0 AS position, ") +
        runFields.join(QStringLiteral(", ")) + QStringLiteral(", CAST(NULL AS BIGINT) AS value") +
        (withContext
             ? QStringLiteral(", CASE WHEN c.run_id IS NULL THEN 0 ELSE 1 END AS k0, c.repair_id AS k1,"
                              " c.reference_unit AS k2, c.override_by AS k3, c.override_reason AS k4,"
                              " c.unit_status AS k5 FROM runs r LEFT JOIN run_context c ON c.run_id ="
                              " r.run_id")
             : QStringLiteral(" FROM runs r")) +
        where +
        QStringLiteral(" UNION ALL SELECT r.started_utc, r.run_id, 1, s.position, s.name, s.kind, s.result,"
                       " s.detail, s.at, NULL, NULL, NULL, NULL, NULL%1"
                       " FROM steps s JOIN runs r ON r.run_id = s.run_id")
            .arg(withContext ? ContextNulls() : QString()) +
        where;
    if (withCounters)
        parts +=
            QStringLiteral(" UNION ALL SELECT r.started_utc, r.run_id, 2, 0, c.name, NULL, NULL, NULL, NULL,"
                           " NULL, NULL, NULL, NULL, c.value%1"
                           " FROM run_counters c JOIN runs r ON r.run_id = c.run_id")
                .arg(withContext ? ContextNulls() : QString()) +
            where;
    QStringList fields;
    for (int i = 1; i < RunColumnCount; ++i)
        fields << QStringLiteral("e.f%1").arg(i);
    return QStringLiteral("SELECT e.run_id, e.part, e.position, ") + fields.join(QStringLiteral(", ")) +
           QStringLiteral(", e.value") +
           (withContext ? QStringLiteral(", e.k0, e.k1, e.k2, e.k3, e.k4, e.k5") : QString()) +
           QStringLiteral(" FROM (") + parts + QStringLiteral(") e") + RunOrder(db, QStringLiteral("e")) +
           QStringLiteral(", e.part, e.position, ") + ByBytes(db, QStringLiteral("e.f1"));
}

// The filter's values once for each part of the export's query.
TWhere Repeated(const TWhere& where, ExportFormat format) {
    TWhere repeated = where;
    for (int i = format == ExportFormat::Json ? 2 : 1; i > 0; --i)
        repeated.values += where.values;
    return repeated;
}
} // namespace

std::optional<std::vector<TRunSummary>> ListRuns(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const TWhere where = WhereOf(filter);
    QSqlQuery query(db);
    if (!Run(query,
             QStringLiteral(
                 "SELECT r.run_id, r.started, r.serial_number, r.model, r.verdict, r.station, r.operator"
                 " FROM runs r") +
                 where.sql + RunOrder(db, QStringLiteral("r")),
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
    const QString firstRuns =
        QStringLiteral("SELECT r.model, ") + DayText(db, QStringLiteral("r.day")) +
        QStringLiteral(
            ", r.station, COUNT(*),"
            " SUM(CASE WHEN r.verdict = 'PASS' THEN 1 ELSE 0 END),"
            " SUM(first_run), SUM(CASE WHEN r.verdict = 'PASS' THEN first_run ELSE 0 END)"
            " FROM (SELECT r.*, CASE WHEN EXISTS (SELECT 1 FROM runs p WHERE"
            " p.serial_number = r.serial_number AND p.model = r.model AND (p.started_utc < r.started_utc"
            " OR (p.started_utc = r.started_utc AND %1 < r.run_id))) THEN 0 ELSE 1 END AS first_run"
            " FROM runs r")
            .arg(ByBytes(db, QStringLiteral("p.run_id")));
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
    const QString failed = QStringLiteral("SELECT r.model, ") + DayText(db, QStringLiteral("r.day")) +
                           QStringLiteral(", r.station, s.name, COUNT(*) AS n"
                                          " FROM steps s JOIN runs r ON r.run_id = s.run_id");
    QString failedWhere = where.sql.isEmpty() ? QStringLiteral(" WHERE s.result = 'failed'")
                                              : where.sql + QStringLiteral(" AND s.result = 'failed'");
    if (!Run(failures,
             failed + failedWhere +
                 QStringLiteral(" GROUP BY r.model, r.day, r.station, s.name ORDER BY n DESC, ") +
                 ByBytes(db, QStringLiteral("s.name")),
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
    QSqlQuery rows(db);
    // Older files (read only) hold no run contexts.
    const bool withContext =
        format == ExportFormat::Json && RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    if (!Run(rows, ExportSelect(db, where.sql, format == ExportFormat::Json, withContext),
             Repeated(where, format), error))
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

    int done = 0;
    QStringList runFields; // the run being read, empty before the first
    TRun run;
    QByteArray lines;
    const auto finishRun = [&] {
        if (runFields.isEmpty()) return true;
        if (format == ExportFormat::Csv) {
            if (lines.isEmpty())
                lines = CsvLine(runFields + QStringList{QString(), QString(), QString(), QString(), QString(),
                                                        QString()});
        } else {
            // The shape of the station's own record file, with the verdict as stored.
            run.id = runFields[0];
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
        runFields.clear();
        run = TRun();
        lines.clear();
        return true;
    };
    while (rows.next()) {
        const int part = rows.value(1).toInt();
        QStringList fields;
        for (int i = 0; i < RunColumnCount - 1; ++i)
            fields << rows.value(3 + i).toString();
        if (part == RunPart) {
            if (!finishRun()) return false;
            runFields = QStringList{rows.value(0).toString()} + fields;
            const int k = 3 + RunColumnCount;
            if (withContext && rows.value(k).toInt() == 1)
                run.context = {rows.value(k + 1).toString(), rows.value(k + 2).toInt() != 0,
                               rows.value(k + 3).toString(), rows.value(k + 4).toString(),
                               rows.value(k + 5).toString()};
        } else if (part == StepPart && format == ExportFormat::Csv) {
            lines += CsvLine(runFields + QStringList{rows.value(2).toString()} + fields.mid(0, 5));
        } else if (part == StepPart) {
            TRunStep step;
            step.name = fields[0];
            StepKindFromName(fields[1], &step.kind);
            StepResultFromName(fields[2], &step.result);
            step.detail = fields[3];
            step.at = RunTimeFromText(fields[4]);
            run.steps.push_back(step);
        } else if (part == CounterPart) {
            run.counters.push_back({fields[0], rows.value(3 + RunColumnCount - 1).toLongLong()});
        }
    }
    // A read that stops early (a damaged file, a server gone) ends the rows as the last row does:
    // only the query's error tells them apart.
    if (rows.lastError().type() != QSqlError::NoError) {
        *error = rows.lastError().text().simplified();
        return false;
    }
    if (!finishRun()) return false;
    if (format == ExportFormat::Json && !write(done > 0 ? "\n]\n" : "]\n")) return false;
    return true;
}
