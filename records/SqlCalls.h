#pragma once
// The few things every statement of the records needs, alike on both databases.
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// Qt binds a null string as NULL; the columns hold empty text instead.
inline QString NotNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Runs a prepared query; on failure its error in one line and the database's error code.
inline bool ExecQuery(QSqlQuery& query, QString* error, QString* code = nullptr) {
    if (query.exec()) return true;
    *error = query.lastError().text().simplified();
    if (code) *code = query.lastError().nativeErrorCode();
    return false;
}

// Whether the server's SQLSTATE blames the values of a record rather than the server, the
// connection or the role: a data exception (22), an integrity constraint (23), a syntax error
// (Qt's driver writes the values into the statement, so a value can break it), a limit exceeded
// (54: a serial number too long for the index).
inline bool RecordsOwnFault(const QString& code) {
    return code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
           code == QLatin1String("42601") || code.startsWith(QLatin1String("54"));
}

inline bool IsLineServer(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

// Text in the order of its bytes (of its characters' code points) on both databases: the bench's
// SQLite file compares text so, the line's server by its database's collation unless told (on a
// server set up in English, "a-1" before "B-1" and '_' before '-'). The order of the runs, and of
// steps that failed as often, is then the same whichever database answers.
inline QString ByBytes(const QSqlDatabase& db, const QString& column) {
    return IsLineServer(db) ? column + QStringLiteral(" COLLATE \"C\"") : column;
}

// A UTC time as the bench's file keeps it ("2026-12-21T07:00:00.000Z"), from either database:
// the line's server keeps its times as timestamptz.
inline QString UtcText(const QSqlDatabase& db, const QString& column) {
    return IsLineServer(db)
               ? QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
                     .arg(column)
               : column;
}

// A day as the bench's file keeps it ("2026-12-21"): the line's server keeps it as a date.
inline QString DayText(const QSqlDatabase& db, const QString& column) {
    return IsLineServer(db) ? QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column) : column;
}
