#pragma once
// A run filter as SQL, for every query of the line's questions over either database: its terms
// over the runs table under an alias, with their values in order; and running such a query and
// telling a read that stopped early from one that ended.
#include "records/RecordQueries.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct TRunWhere {
    QStringList terms;
    QVariantList values;
    // " WHERE a AND b", or with another keyword (" AND "); empty with no term.
    QString Sql(const char* keyword = " WHERE ") const;
};

enum class VerdictTerm { Kept, Left }; // a yield's figures are over every verdict

TRunWhere RunFilterWhere(const TRunFilter& filter, const QString& alias = QStringLiteral("r"),
                         VerdictTerm verdict = VerdictTerm::Kept);

// Prepares sql, binds values in order and runs it forward only; the error in one line.
bool ExecFiltered(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error);
// A read that stops early (a damaged file, a server gone) ends the rows as the last row does:
// only the query's error tells them apart.
bool ReadToTheEnd(const QSqlQuery& query, QString* error);
