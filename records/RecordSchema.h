#pragma once
// The records' tables, the same on the bench's SQLite file and on the line's server, with the
// schema's version in a table of its own. Each migration runs in one transaction: a database is
// at one version or the next, never between.
#include <QString>

class QSqlDatabase;

constexpr int RecordSchemaVersion = 6;
// From this version on a database holds a unit's story beside its runs: repairs, scraps,
// reference units, the line's retest policy and each run's context.
constexpr int TraceabilitySchemaVersion = 4;
// From this version on the line's server keeps running sums per day and per unit beside the runs
// (records/LineSummary.h); a bench's file is the same as at version 5.
constexpr int LineSummarySchemaVersion = 6;
// The oldest version whose runs, steps and counters read as this program reads them: a database
// that is only read (a read-only file, the line's server for velmar-records) may be this old.
constexpr int OldestReadableSchemaVersion = 2;

// What a database holds where the records' tables would be, as found, so that a refusal can say
// what is there rather than guess.
struct TSchemaFound {
    enum Kind {
        Empty,       // none of the records' tables (a server may hold other programs' tables)
        Ours,        // the records' tables at `version`
        Foreign,     // tables that are not test records; detail names them
        NotDatabase, // a damaged file; detail is the database's error
        Unreadable,  // the catalogue or velmar_schema could not be read; detail is the error
        Denied,      // the role may not read velmar_schema; detail is the server's error
        BadRows,     // velmar_schema holds no row or more than one; detail says how many
        BadVersion,  // velmar_schema's one row holds no version of ours; detail is the value
    };
    Kind kind = Empty;
    int version = 0;
    QString detail;
};
TSchemaFound FindRecordSchema(QSqlDatabase& db);
// The finding in words, for a message that names the database before it: "holds another
// program's tables (customers), not test records", "permission denied for table velmar_schema".
QString SchemaFoundText(const TSchemaFound& found);

// Brings db to version `target` (at most RecordSchemaVersion). A database that holds tables but
// not ours, or whose version is newer than this program knows, is refused and not changed. When a
// migration is refused for want of a privilege (the server's SQLSTATE 42501), *denied is set.
bool PrepareRecordSchema(QSqlDatabase& db, int target, QString* error, bool* denied = nullptr);

// The version db is at: 0 for an empty database, -1 for one that is not ours or cannot be read.
int RecordSchemaVersionOf(QSqlDatabase& db);
