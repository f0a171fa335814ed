#pragma once
// What the server tests do as the cluster's superuser (make roles and databases, grant, look),
// and a connection opened for a use, answering why not in words.
#include "PostgresServer.h"
#include "records/RecordConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

// Statements run by the cluster's superuser in database, as psql would run them.
inline void RunAsSuperuser(const PostgresServer& server, const QString& database,
                           const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("superuser"));
        db.setHostName(server.SocketDir());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("postgres"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("superuser"));
}

// Opens address for use; empty, or why not.
inline QString OpenServerFor(TRecordConnection& db, const QString& address, ServerUse use) {
    TServerAddress parsed;
    QString error;
    TServerSession session;
    session.use = use;
    if (ParseServerAddress(address, &parsed, &error) && db.OpenServer(parsed, &error, session)) return {};
    return error.isEmpty() ? QStringLiteral("(no error)") : error;
}
