/*
 * Finds out which records version a database holds and brings it up to the one asked for.
 * RecordSchemaVersionOf reads the version from the one-row velmar_schema table, or judges by the
 * other tables when that is missing. PrepareRecordSchema refuses what is foreign or newer, then
 * runs the statements of each missing migration in a transaction of its own. On a server, an
 * advisory lock makes benches take turns.
 */
#include "records/RecordSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// Migration n takes the schema from version n - 1 to n. SQL that both databases take alike.
const QStringList& Migration(int version) {
    // The version row starts at 0 because PrepareRecordSchema ends each migration with an UPDATE,
    // which needs a row to change. The runs table comes before steps, which refers to it.
    static const QStringList toOne = {
        QStringLiteral("CREATE TABLE velmar_schema (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO velmar_schema (version) VALUES (0)"),
        QStringLiteral("CREATE TABLE runs ("
                       " run_id TEXT PRIMARY KEY,"
                       " serial_number TEXT NOT NULL,"
                       " model TEXT NOT NULL,"
                       " unit_version TEXT NOT NULL,"
                       " operator TEXT NOT NULL,"
                       " station TEXT NOT NULL,"
                       " station_version TEXT NOT NULL,"
                       " started TEXT NOT NULL," // ISO 8601 with the bench's offset
                       " ended TEXT NOT NULL,"
                       " started_utc TEXT NOT NULL," // the same in UTC: orders runs of every bench
                       " day TEXT NOT NULL,"         // the bench's date at the start, yyyy-mm-dd
                       " verdict TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE steps ("
                       " run_id TEXT NOT NULL REFERENCES runs (run_id),"
                       " position INTEGER NOT NULL,"
                       " name TEXT NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " result TEXT NOT NULL,"
                       " detail TEXT NOT NULL,"
                       " at TEXT NOT NULL,"
                       " PRIMARY KEY (run_id, position))"),
        QStringLiteral("CREATE INDEX runs_by_serial ON runs (serial_number, model, started_utc)"),
        QStringLiteral("CREATE INDEX runs_by_day ON runs (day, model, station)"),
    };
    // The index covers failed steps only, which keeps it small; the yield query asks for steps
    // with that same result.
    static const QStringList toTwo = {
        QStringLiteral("CREATE TABLE run_counters ("
                       " run_id TEXT NOT NULL REFERENCES runs (run_id),"
                       " name TEXT NOT NULL,"
                       " value BIGINT NOT NULL,"
                       " PRIMARY KEY (run_id, name))"),
        // Runs saved on the bench that the line's server has not confirmed yet.
        QStringLiteral("CREATE TABLE outbox ("
                       " run_id TEXT PRIMARY KEY REFERENCES runs (run_id),"
                       " queued TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX steps_failed ON steps (run_id) WHERE result = 'failed'"),
    };
    static const QStringList none;
    switch (version) {
    case 1: return toOne;
    case 2: return toTwo;
    default: return none;
    }
}

// Needed only where velmar_schema is missing: a server may hold unrelated tables, but one of these
// names would make our CREATE TABLE fail.
const QStringList OurTables = {QStringLiteral("runs"), QStringLiteral("steps"),
                               QStringLiteral("run_counters"), QStringLiteral("outbox")};

bool IsSqlite(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QSQLITE");
}
} // namespace

// Returns -1 for a database that is not ours, 0 for one with no records yet, and otherwise the
// stored version. An empty SQLite file gives 0, and so does a server that holds only a table named
// "orders"; an SQLite file with that table gives -1.
int RecordSchemaVersionOf(QSqlDatabase& db) {
    const QStringList tables = db.tables(QSql::Tables);
    if (!tables.contains(QStringLiteral("velmar_schema"))) {
        // Not ours: a bench file with anyone's tables, or a server whose tables clash with ours.
        for (const QString& table : tables)
            if (IsSqlite(db) || OurTables.contains(table)) return -1;
        return 0;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM velmar_schema")) || !query.next()) return -1;
    const int version = query.value(0).toInt();
    // The version table must hold exactly one row. None, caught above, or a second one gives -1,
    // as the version would be in doubt.
    return query.next() ? -1 : version;
}

// From version 0 with a target of 2, migrations 1 and 2 run in turn. If 2 fails, the database
// stays whole at version 1 and the next call carries on from there. A database already at target
// is not written to.
bool PrepareRecordSchema(QSqlDatabase& db, int target, QString* error) {
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Reading the catalogue of a damaged file fails here, before anything is written.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            *error = QStringLiteral("not a records database (%1); it is left as it is.")
                         .arg(probe.lastError().text().simplified());
            return false;
        }
    }
    const int version = RecordSchemaVersionOf(db);
    if (version < 0) {
        *error = QStringLiteral("holds another program's tables, not test records; it is left as it is.");
        return false;
    }
    // Measured against the newest version this program knows, not against target: a database
    // between the two passes and is left at its version.
    if (version > RecordSchemaVersion) {
        *error =
            QStringLiteral("is at records version %1, newer than this program's %2; it is left as it is.")
                .arg(version)
                .arg(RecordSchemaVersion);
        return false;
    }
    for (int next = version + 1; next <= target; ++next) {
        if (!db.transaction()) {
            *error = db.lastError().text().simplified();
            return false;
        }
        QSqlQuery query(db);
        if (!IsSqlite(db)) {
            // Benches of a line that start together: one migrates, the others find it done.
            query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(52841)"));
            // The version read before the loop may be out of date once the lock is granted. If two
            // benches both read 0, the second waits here until the first commits, then reads 1 and
            // skips that migration.
            if (RecordSchemaVersionOf(db) >= next) {
                // Nothing was changed; ending the transaction is what gives the lock back to the
                // next bench.
                db.commit();
                continue;
            }
        }
        QStringList statements = Migration(next);
        // The new number is committed together with the tables it stands for, so neither can be
        // there without the other.
        statements << QStringLiteral("UPDATE velmar_schema SET version = %1").arg(next);
        for (const QString& statement : statements)
            if (!query.exec(statement)) {
                *error = QStringLiteral("records version %1: %2")
                             .arg(next)
                             .arg(query.lastError().text().simplified());
                db.rollback();
                return false;
            }
        if (!db.commit()) {
            *error = db.lastError().text().simplified();
            db.rollback();
            return false;
        }
    }
    return true;
}
