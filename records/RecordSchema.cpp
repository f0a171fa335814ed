#include "records/RecordSchema.h"

#include "records/LineSummary.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <optional>

namespace {
// Migration n takes the schema from version n - 1 to n. SQL that both databases take alike, up
// to version 4; from version 5 on the line's server keeps its own forms for the questions a line
// asks over time (the bench's file stays as it is).
const QStringList& Migration(int version, bool server) {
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
    static const QStringList toThree = {
        // How often the line's server refused the run for what it holds, and its last reason: a
        // run it keeps refusing is held back and the runs after it go on.
        QStringLiteral("ALTER TABLE outbox ADD COLUMN tries INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE outbox ADD COLUMN refused TEXT"),
        // The sender reads the outbox in batches in this order; the held runs are few.
        QStringLiteral("CREATE INDEX outbox_by_queue ON outbox (queued, run_id)"),
        QStringLiteral("CREATE INDEX outbox_refused ON outbox (run_id) WHERE refused IS NOT NULL"),
    };
    static const QStringList toFour = {
        // What the line knew of the unit when the run was made: the repair it retests, whether the
        // unit was a reference unit, a supervisor's override of the retest policy and the unit's
        // status at the scan. Stored with the run, in its transaction.
        QStringLiteral("CREATE TABLE run_context ("
                       " run_id TEXT PRIMARY KEY REFERENCES runs (run_id),"
                       " repair_id TEXT NOT NULL,"
                       " reference_unit INTEGER NOT NULL,"
                       " override_by TEXT NOT NULL,"
                       " override_reason TEXT NOT NULL,"
                       " unit_status TEXT NOT NULL)"),
        // A repair names the failed run it mends. No reference to runs: a repair bench may know a
        // run the server has not been sent yet.
        QStringLiteral("CREATE TABLE repairs ("
                       " repair_id TEXT PRIMARY KEY,"
                       " serial_number TEXT NOT NULL,"
                       " failed_run_id TEXT NOT NULL,"
                       " code TEXT NOT NULL,"
                       " parts TEXT NOT NULL,"
                       " technician TEXT NOT NULL,"
                       " note TEXT NOT NULL,"
                       " station TEXT NOT NULL,"
                       " at TEXT NOT NULL,"
                       " at_utc TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX repairs_by_serial ON repairs (serial_number, at_utc)"),
        QStringLiteral("CREATE INDEX repairs_by_run ON repairs (failed_run_id)"),
        QStringLiteral("CREATE TABLE scraps ("
                       " scrap_id TEXT PRIMARY KEY,"
                       " serial_number TEXT NOT NULL,"
                       " by_name TEXT NOT NULL,"
                       " reason TEXT NOT NULL,"
                       " station TEXT NOT NULL,"
                       " at TEXT NOT NULL,"
                       " at_utc TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX scraps_by_serial ON scraps (serial_number)"),
        // The line's: kept on its server, copied into the bench's file at every contact.
        QStringLiteral("CREATE TABLE reference_units ("
                       " serial_number TEXT PRIMARY KEY,"
                       " added_by TEXT NOT NULL,"
                       " added_utc TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE line_policy (name TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        // On a bench's file: when the line's policy and reference units were last copied from the
        // server (one row, none before the first copy).
        QStringLiteral("CREATE TABLE line_copy (copied_utc TEXT NOT NULL)"),
        // Repairs and scraps saved on the bench that the line's server has not confirmed yet.
        QStringLiteral("CREATE TABLE record_outbox ("
                       " kind TEXT NOT NULL,"
                       " record_id TEXT NOT NULL,"
                       " queued TEXT NOT NULL,"
                       " tries INTEGER NOT NULL DEFAULT 0,"
                       " refused TEXT,"
                       " PRIMARY KEY (kind, record_id))"),
        QStringLiteral("CREATE INDEX runs_by_station ON runs (station, started_utc)"),
        // On the line's server: each jig's state now, as its station last told it (one row per
        // station id, written over at every change and every few seconds).
        QStringLiteral("CREATE TABLE station_status ("
                       " station TEXT PRIMARY KEY," // host:port, as the runs name it
                       " station_version TEXT NOT NULL,"
                       " model TEXT NOT NULL,"
                       " serial_number TEXT NOT NULL,"
                       " run_id TEXT NOT NULL,"
                       " steps_passed INTEGER NOT NULL,"
                       " steps_failed INTEGER NOT NULL,"
                       " steps_total INTEGER NOT NULL,"
                       " link_state TEXT NOT NULL," // "up", "setting up", "down", "port closed"
                       " verdict TEXT NOT NULL,"    // so far; empty with no run
                       " saved INTEGER NOT NULL,"   // the run is saved
                       " updated_utc TEXT NOT NULL)"),
    };
    // The line's server: times as timestamptz (the bench's own text with its offset kept beside
    // them in started and ended, so that an export gives what the bench's file gives), the day as
    // a date, the verdict, result and kind checked, and no outboxes (a bench's own).
    static const QStringList toFiveOnServer = {
        QStringLiteral(
            "ALTER TABLE runs ALTER COLUMN started_utc TYPE timestamptz USING started_utc::timestamptz,"
            " ALTER COLUMN day TYPE date USING day::date,"
            " ADD CONSTRAINT runs_verdict CHECK (verdict IN ('PASS', 'FAIL', 'INCOMPLETE'))"),
        QStringLiteral("ALTER TABLE steps ADD CONSTRAINT steps_result CHECK (result IN ('passed', 'failed', "
                       "'untested')), ADD CONSTRAINT steps_kind CHECK (kind IN ('key', 'visual', 'eeprom'))"),
        QStringLiteral("ALTER TABLE repairs ALTER COLUMN at_utc TYPE timestamptz USING at_utc::timestamptz"),
        QStringLiteral("ALTER TABLE scraps ALTER COLUMN at_utc TYPE timestamptz USING at_utc::timestamptz"),
        QStringLiteral("DROP TABLE outbox"),
        QStringLiteral("DROP TABLE record_outbox"),
        QStringLiteral("DROP TABLE line_copy"),
        // The line view's questions: a period's runs of a model, a station's over days.
        QStringLiteral("CREATE INDEX runs_by_model_day ON runs (model, day)"),
        QStringLiteral("CREATE INDEX run_counters_by_name ON run_counters (name)"),
    };
    static const QStringList none;
    switch (version) {
    case 1: return toOne;
    case 2: return toTwo;
    case 3: return toThree;
    case 4: return toFour;
    case 5: return server ? toFiveOnServer : none;
    case 6: return server ? LineSummaryMigration() : none;
    default: return none;
    }
}

const QStringList OurTables = {
    QStringLiteral("velmar_schema"),     QStringLiteral("runs"),      QStringLiteral("steps"),
    QStringLiteral("run_counters"),      QStringLiteral("outbox"),    QStringLiteral("run_context"),
    QStringLiteral("repairs"),           QStringLiteral("scraps"),    QStringLiteral("reference_units"),
    QStringLiteral("line_policy"),       QStringLiteral("line_copy"), QStringLiteral("record_outbox"),
    QStringLiteral("station_status"),    QStringLiteral("line_days"), QStringLiteral("line_day_steps"),
    QStringLiteral("line_day_counters"), QStringLiteral("line_units")};

// The server's SQLSTATE for a privilege the role lacks.
const QLatin1String InsufficientPrivilege("42501");

bool IsSqlite(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QSQLITE");
}

QString ErrorText(const QSqlQuery& query) {
    return query.lastError().text().simplified();
}

// SQLite's own words for a file that is no database (26) or a damaged one (11).
bool DamagedFile(const QSqlError& error) {
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 26 || code == 11;
}

// The tables where ours would be: every table of a bench file; on a server, those of the schema
// the connection makes its tables in (other programs may keep theirs beside ours).
std::optional<QStringList> Tables(QSqlDatabase& db, TSchemaFound* failed) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql =
        IsSqlite(db) ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                      "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                     : QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                                      "ORDER BY tablename");
    if (!query.exec(sql)) {
        failed->kind = DamagedFile(query.lastError()) ? TSchemaFound::NotDatabase : TSchemaFound::Unreadable;
        failed->detail = ErrorText(query);
        return std::nullopt;
    }
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    return tables;
}
} // namespace

TSchemaFound FindRecordSchema(QSqlDatabase& db) {
    TSchemaFound found;
    const std::optional<QStringList> tables = Tables(db, &found);
    if (!tables) return found;
    if (!tables->contains(QStringLiteral("velmar_schema"))) {
        QStringList foreign;
        for (const QString& table : *tables)
            if (IsSqlite(db) || OurTables.contains(table)) foreign << table;
        if (foreign.isEmpty()) return found;
        found.kind = TSchemaFound::Foreign;
        found.detail =
            foreign.mid(0, 5).join(QStringLiteral(", ")) +
            (foreign.size() > 5 ? QStringLiteral(" and %1 more").arg(foreign.size() - 5) : QString());
        return found;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT version FROM velmar_schema"))) {
        found.kind = query.lastError().nativeErrorCode() == InsufficientPrivilege ? TSchemaFound::Denied
                     : DamagedFile(query.lastError())                             ? TSchemaFound::NotDatabase
                                                                                  : TSchemaFound::Unreadable;
        found.detail = ErrorText(query);
        return found;
    }
    QStringList values;
    while (query.next())
        values << (query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString());
    if (values.size() != 1) {
        found.kind = TSchemaFound::BadRows;
        found.detail =
            values.isEmpty() ? QStringLiteral("no row") : QStringLiteral("%1 rows").arg(values.size());
        return found;
    }
    bool number = false;
    found.version = values.first().toInt(&number);
    if (!number || found.version < 1) {
        found.kind = TSchemaFound::BadVersion;
        found.detail = values.first().left(40);
        return found;
    }
    found.kind = TSchemaFound::Ours;
    return found;
}

QString SchemaFoundText(const TSchemaFound& found) {
    switch (found.kind) {
    case TSchemaFound::Empty: return QStringLiteral("holds no test records yet");
    case TSchemaFound::Ours: return QStringLiteral("is at records version %1").arg(found.version);
    case TSchemaFound::Foreign:
        return QStringLiteral("holds another program's tables (%1), not test records").arg(found.detail);
    case TSchemaFound::NotDatabase: return QStringLiteral("not a records database (%1)").arg(found.detail);
    case TSchemaFound::Unreadable: return QStringLiteral("could not be read: %1").arg(found.detail);
    case TSchemaFound::Denied:
        return found.detail +
               QStringLiteral(" (this role may not read the records' tables: their owner lets the "
                              "benches' role read and insert runs with velmar-records init-server, "
                              "docs/records.md)");
    case TSchemaFound::BadRows:
        return QStringLiteral("its velmar_schema table holds %1, where a records database holds one (its "
                              "version): not test records as this program keeps them")
            .arg(found.detail);
    case TSchemaFound::BadVersion:
        return QStringLiteral("its velmar_schema table holds the version \"%1\", which is no records version")
            .arg(found.detail);
    }
    return {};
}

int RecordSchemaVersionOf(QSqlDatabase& db) {
    const TSchemaFound found = FindRecordSchema(db);
    return found.kind == TSchemaFound::Ours ? found.version : found.kind == TSchemaFound::Empty ? 0 : -1;
}

bool PrepareRecordSchema(QSqlDatabase& db, int target, QString* error, bool* denied) {
    if (denied) *denied = false;
    const TSchemaFound found = FindRecordSchema(db);
    if (found.kind != TSchemaFound::Empty && found.kind != TSchemaFound::Ours) {
        *error = SchemaFoundText(found) + QStringLiteral("; it is left as it is.");
        return false;
    }
    const int version = found.version;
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
            if (RecordSchemaVersionOf(db) >= next) {
                db.commit();
                continue;
            }
        }
        QStringList statements = Migration(next, !IsSqlite(db));
        statements << QStringLiteral("UPDATE velmar_schema SET version = %1").arg(next);
        for (const QString& statement : statements)
            if (!query.exec(statement)) {
                *error = QStringLiteral("records version %1: %2").arg(next).arg(ErrorText(query));
                if (denied) *denied = query.lastError().nativeErrorCode() == InsufficientPrivilege;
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
