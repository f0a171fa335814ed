#pragma once
// The records the tool works on: the bench's file (--db, by default the one the records
// settings in the working directory name) or the line's server (--server).
#include "records/RecordConnection.h"

#include <QCommandLineParser>

bool OnServer(const QCommandLineParser& args);

// For reading: a bench file that cannot be written is read as it lies; a server from the oldest
// readable version on, never changed.
void OpenForReading(const QCommandLineParser& args, TRecordConnection& db);
// For storing a record: the bench's file brought to this program's version (one that cannot be
// written is refused), or the server at this program's version, as a bench opens it.
void OpenForWriting(const QCommandLineParser& args, TRecordConnection& db);
// As the owner of the server's tables: made or brought forward.
void OpenAsOwner(const QCommandLineParser& args, TRecordConnection& db);

// Whether the records settings in the working directory name a line's server: what the tool
// stores in a bench's file then waits in its outbox for that server.
bool BenchHasServer();

// Whether the database holds a unit's story beside its runs (records version 4 on).
bool Traced(TRecordConnection& db);
