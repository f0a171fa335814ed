#pragma once
// What the line tests share: the PostgreSQL server of the binary (LineTestMain.cpp), a line's
// database on it with the records' tables, read by the view through the SELECT-only role the
// guide (docs/line-view.md) gives it, and a few days of generated runs up to today, stored there
// and in a bench's file alike.
#include "GeneratedRuns.h"
#include "PostgresServer.h"
#include "ServerStatements.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

extern PostgresServer* LineServer;
extern bool LineServerUp;

constexpr const char* ViewRole = "velmar_view";

// The guide's SQL for the view's role, run by the superuser in the line's database.
inline QStringList ViewRoleStatements(const QString& database) {
    return {
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'velmar_view') THEN"
                       " CREATE ROLE velmar_view LOGIN; END IF; END $$"),
        QStringLiteral("ALTER ROLE velmar_view SET default_transaction_read_only = on"),
        QStringLiteral("GRANT CONNECT ON DATABASE %1 TO velmar_view").arg(database),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO velmar_view"),
        QStringLiteral(
            "GRANT SELECT ON velmar_schema, runs, steps, run_counters, run_context, repairs, scraps,"
            " reference_units, line_policy, station_status, line_days, line_day_steps, line_day_counters,"
            " line_units TO velmar_view")};
}

inline QString LineAddress(const QString& database, const QString& role = QStringLiteral("postgres")) {
    return QStringLiteral("host=%1 dbname=%2 user=%3").arg(LineServer->SocketDir(), database, role);
}

inline void AsSuperuser(const QString& database, const QStringList& statements) {
    RunAsSuperuser(*LineServer, database, statements);
}

inline QString OpenServer(TRecordConnection& db, const QString& address, ServerUse use) {
    return OpenServerFor(db, address, use);
}

// A new line's database with the records' tables and the view's role.
inline void MakeLineDatabase(const QString& name, TRecordConnection& owner) {
    AsSuperuser(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(name)});
    ASSERT_EQ(OpenServer(owner, LineAddress(name), ServerUse::Owner), QString());
    AsSuperuser(name, ViewRoleStatements(name));
}

// days of runs up to today, units a day; the last two days' runs count their frames and lost
// transfers, as stations do now.
inline std::vector<TRun> GeneratedLine(int days, int units, uint32_t seed = 52841) {
    TRunGenerator generator(seed);
    std::vector<TRun> runs;
    const QDate today = QDate::currentDate();
    for (int back = days - 1; back >= 0; --back)
        for (TRun& run : generator.Day(today.addDays(-back), units)) {
            if (back < 2) {
                run.counters.push_back({QStringLiteral("frames_received"), 1000 + generator.Pick(500)});
                run.counters.push_back({QStringLiteral("transfers_lost"), generator.Pick(5) == 0 ? 1 : 0});
            }
            runs.push_back(std::move(run));
        }
    return runs;
}

inline void StoreAll(QSqlDatabase& db, const std::vector<TRun>& runs) {
    QString error;
    for (const TRun& run : runs)
        ASSERT_NE(StoreRun(db, run, false, &error), StoreOutcome::Failed) << error.toStdString();
}
