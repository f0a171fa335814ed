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
