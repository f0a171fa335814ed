#include "line/FailedStepCounts.h"

#include "records/RecordSchema.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>

std::optional<std::vector<TModelStepFailures>>
FailedStepCountsPerModel(QSqlDatabase& db, const TRunFilter& filter, QString* error) {
    const bool traced = RecordSchemaVersionOf(db) >= TraceabilitySchemaVersion;
    QString sql =
        QStringLiteral("SELECT r.model, s.name, COUNT(*) FROM steps s JOIN runs r ON r.run_id = s.run_id");
    if (traced)
        sql += QStringLiteral(" LEFT JOIN run_context c ON c.run_id = r.run_id"
                              " LEFT JOIN reference_units ru ON ru.serial_number = r.serial_number");
    QStringList terms = {QStringLiteral("s.result = 'failed'")};
    QVariantList values;
    const auto add = [&](const QString& value, const char* term) {
        if (value.isEmpty()) return;
        terms << QString::fromLatin1(term);
        values << value;
    };
    add(filter.fromDay, "r.day >= ?");
    add(filter.toDay, "r.day <= ?");
    add(filter.model, "r.model = ?");
    add(filter.station, "r.station = ?");
    if (traced)
        terms << QStringLiteral(
            "(c.reference_unit IS NULL OR c.reference_unit <> 1) AND ru.serial_number IS NULL");
    sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")) +
           QStringLiteral(" GROUP BY r.model, s.name");

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    std::map<QByteArray, TModelStepFailures> models;
    while (query.next()) {
        const QString model = query.value(0).toString();
        TModelStepFailures& entry = models[model.toUtf8()];
        entry.model = model;
        entry.steps.push_back({query.value(1).toString(), query.value(2).toInt()});
    }
    if (query.lastError().type() != QSqlError::NoError) {
        *error = query.lastError().text().simplified();
        return std::nullopt;
    }
    std::vector<TModelStepFailures> counts;
    for (auto& [key, entry] : models) {
        std::sort(entry.steps.begin(), entry.steps.end(), [](const TStepFailures& a, const TStepFailures& b) {
            if (a.count != b.count) return a.count > b.count;
            return a.step.toUtf8() < b.step.toUtf8();
        });
        counts.push_back(std::move(entry));
    }
    return counts;
}
