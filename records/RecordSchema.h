#pragma once
// The records' tables, the same on the bench's SQLite file and on the line's server, with the
// schema's version in a table of its own. Each migration runs in one transaction: a database is
// at one version or the next, never between.
#include <QString>

class QSqlDatabase;

constexpr int RecordSchemaVersion = 2;

// Brings db to version `target` (at most RecordSchemaVersion). A database that holds tables but
// not ours, or whose version is newer than this program knows, is refused and not changed.
bool PrepareRecordSchema(QSqlDatabase& db, int target, QString* error);

// The version db is at: 0 for an empty database, -1 for one that is not ours.
int RecordSchemaVersionOf(QSqlDatabase& db);
