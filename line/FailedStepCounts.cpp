/*
 * Counts failed steps by adding signed query rows into one map keyed by model and step, then
 * splits that map into a sorted list per model. Where the database keeps day sums, CountSums reads
 * those and takes the listed reference units' runs off again; otherwise CountRuns goes through the
 * steps themselves. Both fill the map through Add, so the sorting does not depend on the source.
 * The keys are UTF-8 bytes, whose order can differ from QString's own UTF-16 order.
 */
#include "line/FailedStepCounts.h"

#include "records/LineSummary.h"
#include "records/RecordSchema.h"
#include "records/RunFilterSql.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>
#include <utility>

namespace {
// Keeps the texts beside the byte keys, so that nothing has to be decoded again for the result.
struct TCount {
    QString model;
    QString step;
    int count = 0;
};
using TCounts = std::map<std::pair<QByteArray, QByteArray>, TCount>; // by model and step

// Adds sign times each row (model, step, count) of sql to counts.
bool Add(QSqlDatabase& db, const QString& sql, const QVariantList& values, int sign, TCounts& counts,
         QString* error) {
    QSqlQuery query(db);
    if (!ExecFiltered(query, sql, values, error)) return false;
    while (query.next()) {
        const QString model = query.value(0).toString();
        const QString step = query.value(1).toString();
        // A pair seen for the first time starts at zero, and a later call meets the same entry: 5
        // from the sums, then 2 with sign -1, leaves 3.
        TCount& entry = counts[{model.toUtf8(), step.toUtf8()}];
        entry.model = model;
        entry.step = step;
        entry.count += sign * query.value(2).toInt();
    }
    // next() gives false at the end and on an error alike, so the loop's end alone does not prove
    // that all rows came. On false, counts may be partly filled.
    return ReadToTheEnd(query, error);
}

// Over the runs themselves (a bench's file).
bool CountRuns(QSqlDatabase& db, const TRunFilter& filter, TCounts& counts, QString* error) {
    // Below this schema version the context and the reference units are not joined, and no run is
    // left out on their account.
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    QString sql =
        QStringLiteral("SELECT r.model, s.name, COUNT(*) FROM steps s JOIN runs r ON r.run_id = s.run_id");
    if (traced)
        sql += QStringLiteral(" LEFT JOIN run_context c ON c.run_id = r.run_id"
                              " LEFT JOIN reference_units ru ON ru.serial_number = r.serial_number");
    // The added term holds no placeholder, so the values still match the question marks in their
    // order.
    TRunWhere where = LineSumsWhere(filter, QStringLiteral("r"));
    where.terms.prepend(QStringLiteral("s.result = 'failed'"));
    // The left joins keep runs without a context row. Their reference_unit is NULL, and NULL <> 1
    // is not true in SQL, so without the IS NULL test those runs would drop out.
    if (traced)
        where.terms << QStringLiteral(
            "(c.reference_unit IS NULL OR c.reference_unit <> 1) AND ru.serial_number IS NULL");
    sql += where.Sql() + QStringLiteral(" GROUP BY r.model, s.name");
    return Add(db, sql, where.values, 1, counts, error);
}

// Over the line server's sums, less the failed steps of the line's reference units' runs that
// their context does not mark (the sums count those).
bool CountSums(QSqlDatabase& db, const TRunFilter& filter, TCounts& counts, QString* error) {
    const TRunWhere days = LineSumsWhere(filter, QStringLiteral("t"));
    if (!Add(db,
             QStringLiteral("SELECT t.model, t.step, SUM(t.fails) FROM line_day_steps t") + days.Sql() +
                 QStringLiteral(" GROUP BY t.model, t.step"),
             days.values, 1, counts, error))
        return false;
    // The query below has its own WHERE already, so the filter's terms are joined on with AND.
    // COALESCE reads a missing mark as 0, so an unmarked run of a listed unit is taken off, while
    // one marked 1 is not.
    const TRunWhere listed = LineSumsWhere(filter, QStringLiteral("r"));
    return Add(
        db,
        QStringLiteral("SELECT r.model, s.name, COUNT(*) FROM steps s JOIN runs r ON r.run_id = s.run_id"
                       " JOIN reference_units ru ON ru.serial_number = r.serial_number"
                       " LEFT JOIN run_context c ON c.run_id = r.run_id"
                       " WHERE s.result = 'failed' AND COALESCE(c.reference_unit, 0) <> 1") +
            listed.Sql(" AND ") + QStringLiteral(" GROUP BY r.model, s.name"),
        listed.values, -1, counts, error);
}
} // namespace

std::optional<std::vector<TModelStepFailures>>
FailedStepCountsPerModel(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    TCounts counts;
    if (!(KeepsLineSummary(db) ? CountSums(db, filter, counts, error) : CountRuns(db, filter, counts, error)))
        return std::nullopt;
    std::map<QByteArray, TModelStepFailures> models;
    for (const auto& [key, entry] : counts) {
        // Dropped before the model's entry is made: a model whose pairs all come to zero does not
        // appear, and each model listed has a total above zero, which the shares in FailuresAnswer
        // divide by.
        if (entry.count <= 0) continue;
        TModelStepFailures& model = models[key.first];
        model.model = entry.model;
        model.steps.push_back({entry.step, entry.count});
    }
    std::vector<TModelStepFailures> result;
    for (auto& [key, entry] : models) {
        // std::sort may reorder equal elements, so the name settles ties and the same counts come
        // out in the same order.
        std::sort(entry.steps.begin(), entry.steps.end(), [](const TStepFailures& a, const TStepFailures& b) {
            if (a.count != b.count) return a.count > b.count;
            return a.step.toUtf8() < b.step.toUtf8();
        });
        result.push_back(std::move(entry));
    }
    return result;
}
