/*
 * Builds one SELECT to suit the file's records version and whether a serial prefix was given, runs
 * it, and turns its rows into display text. RecentRuns reads the columns by position and passes
 * some through BenchTime and LineStatus, so the column list in Select and the indexes in
 * RecentRuns must change together. A failed prepare or execution gives nullopt, while an empty
 * vector means that no run matched.
 */
#include "records/RecentRuns.h"

#include "outcome/Run.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/SqlCalls.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// The outbox counts tries from records version 3 on; repairs are kept from version 4 on.
constexpr int OutboxTriesVersion = 3;

// LIKE's wildcards in the typed text stand for themselves: serial numbers hold '_'.
QString LikePrefix(const QString& typed) {
    QString pattern;
    pattern.reserve(typed.size() + 1);
    for (const QChar c : typed) {
        // The backslash is escaped too, being the ESCAPE character itself: "A_1%" becomes
        // "A\_1\%%", where the last % alone is a wildcard.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

// The newest runs are picked first and only they are joined: the sort then carries five short
// texts a run, and the repairs are looked up for the runs shown alone.
QString Select(int version, bool search) {
    // A file opened read-only keeps its older version, and naming a table or column it lacks would
    // fail the prepare. Constants take their place, so the result has ten columns at every
    // version.
    const bool tries = version >= OutboxTriesVersion;
    const bool repairs = version >= TraceabilitySchemaVersion;
    // run_id settles ties in started_utc, so the cut at LIMIT is repeatable. The order is stated
    // again outside because a join need not keep the subquery's order.
    return QStringLiteral(
               "SELECT r.run_id, r.serial_number, r.model, r.verdict, r.started,"
               " o.run_id IS NOT NULL, %1, %2, %3, %4"
               " FROM (SELECT run_id, serial_number, model, verdict, started, started_utc FROM runs%5"
               " ORDER BY started_utc DESC, run_id DESC LIMIT ?) r"
               " LEFT JOIN outbox o ON o.run_id = r.run_id"
               " ORDER BY r.started_utc DESC, r.run_id DESC")
        .arg(tries ? QStringLiteral("o.tries") : QStringLiteral("0"),
             tries ? QStringLiteral("o.refused") : QStringLiteral("NULL"),
             repairs ? QStringLiteral("(SELECT p.code || ' by ' || p.technician FROM repairs p"
                                      " WHERE p.failed_run_id = r.run_id"
                                      " ORDER BY p.at_utc DESC, p.repair_id DESC LIMIT 1)")
                     : QStringLiteral("NULL"),
             repairs ? QStringLiteral("(SELECT count(*) FROM repairs p WHERE p.failed_run_id = r.run_id)")
                     : QStringLiteral("0"),
             search ? QStringLiteral(" WHERE serial_number LIKE ? ESCAPE '\\'") : QString());
}

QString BenchTime(const QString& stored) {
    const QDateTime at = RunTimeFromText(stored);
    // A time that cannot be parsed is shown as stored rather than left blank.
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
}

QString LineStatus(bool inOutbox, int tries, const QString& refused, bool lineHasServer) {
    // Tested first, since the left join leaves tries and refused NULL for a run without an outbox
    // row.
    if (!inOutbox)
        return lineHasServer ? QStringLiteral("on the line's server") : QStringLiteral("this bench only");
    TOutboxRun queued;
    queued.tries = tries;
    if (queued.Held()) return QStringLiteral("held back: ") + refused;
    return QStringLiteral("waiting for the line's server");
}
} // namespace

std::optional<std::vector<TRecentRun>> RecentRuns(QSqlDatabase& db, const QString& serialPrefix,
                                                  bool lineHasServer, QString* error, int limit) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString prefix = serialPrefix.trimmed();
    if (!query.prepare(Select(RecordSchemaVersionOf(db), !prefix.isEmpty()))) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    // Placeholders are filled in order: the prefix's stands in the inner WHERE, ahead of LIMIT's.
    // Without a prefix, the limit is the sole value.
    if (!prefix.isEmpty()) query.addBindValue(LikePrefix(prefix));
    query.addBindValue(limit);
    if (!ExecQuery(query, error)) return std::nullopt;
    std::vector<TRecentRun> runs;
    while (query.next()) {
        TRecentRun run;
        run.runId = query.value(0).toString();
        run.serialNumber = query.value(1).toString();
        run.model = query.value(2).toString();
        run.verdict = query.value(3).toString();
        run.started = BenchTime(query.value(4).toString());
        run.lineStatus = LineStatus(query.value(5).toBool(), query.value(6).toInt(),
                                    query.value(7).toString(), lineHasServer);
        // NULL, for no repair or a version without repairs, reads as an empty string.
        run.repair = query.value(8).toString();
        run.repairs = query.value(9).toInt();
        runs.push_back(std::move(run));
    }
    return runs;
}
