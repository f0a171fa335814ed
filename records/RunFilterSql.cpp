/*
 * Builds the WHERE terms of a run filter and runs the queries that use them. Filter values never
 * enter the SQL text: each term carries a ? and its value joins a parallel list, which
 * ExecFiltered binds in order. After the last next(), ReadToTheEnd tells whether the rows really
 * ended.
 */
#include "records/RunFilterSql.h"

#include <QSqlError>

QString TRunWhere::Sql(const char* keyword) const {
    return terms.isEmpty() ? QString() : QLatin1String(keyword) + terms.join(QStringLiteral(" AND "));
}

// Term and value are added together, so the nth ? meets the nth value; an empty filter field adds
// neither.
TRunWhere RunFilterWhere(const TRunFilter& filter, const QString& alias, VerdictTerm verdict) {
    TRunWhere where;
    const auto add = [&](const QString& value, const char* term) {
        if (value.isEmpty()) return;
        where.terms << alias + QLatin1Char('.') + QLatin1String(term);
        where.values << value;
    };
    add(filter.serialNumber, "serial_number = ?");
    add(filter.model, "model = ?");
    if (verdict == VerdictTerm::Kept) add(filter.verdict.toUpper(), "verdict = ?");
    add(filter.station, "station = ?");
    add(filter.fromDay, "day >= ?");
    add(filter.toDay, "day <= ?");
    return where;
}

bool ExecFiltered(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error) {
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
