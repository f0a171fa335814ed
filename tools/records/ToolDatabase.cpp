/*
 * Opens the caller's TRecordConnection on the line's server when --server is given and on a bench
 * file otherwise. The openers differ in the use they hand on (reading, storing or owning), and
 * OpenAsOwner goes to the server without asking OnServer. Each returns with the connection open or
 * leaves through Fail, so a caller needs no check of its own before using it.
 */
#include "ToolDatabase.h"

#include "ToolOutput.h"
#include "records/RecordSchema.h"
#include "records/RecordsSettings.h"

#include <QFile>

namespace {
void OpenServer(const QCommandLineParser& args, TRecordConnection& db, ServerUse use) {
    QString error;
    TServerAddress address;
    TServerSession session;
    session.use = use;
    // The server is tried only with an address that parsed; whichever step fails leaves its reason
    // in error.
    if (!ParseServerAddress(args.value(QStringLiteral("server")), &address, &error) ||
        !db.OpenServer(address, &error, session))
        Fail(error);
}

void OpenBench(const QCommandLineParser& args, TRecordConnection& db, BenchFileUse use) {
    QString path = args.value(QStringLiteral("db"));
    // An empty --db counts as none given.
    if (path.isEmpty()) path = LoadRecordsSettings().database;
    if (!QFile::exists(path)) Fail(QStringLiteral("%1: no such records database").arg(path));
    QString error;
    if (!db.OpenBenchFile(path, &error, use)) Fail(error);
}
} // namespace

bool OnServer(const QCommandLineParser& args) {
    return args.isSet(QStringLiteral("server"));
}

void OpenForReading(const QCommandLineParser& args, TRecordConnection& db) {
    if (OnServer(args))
        OpenServer(args, db, ServerUse::Reading);
    else
        OpenBench(args, db, BenchFileUse::Reading);
}

void OpenForWriting(const QCommandLineParser& args, TRecordConnection& db) {
    if (OnServer(args))
        OpenServer(args, db, ServerUse::Bench);
    else
        OpenBench(args, db, BenchFileUse::Saving);
}

void OpenAsOwner(const QCommandLineParser& args, TRecordConnection& db) {
    OpenServer(args, db, ServerUse::Owner);
}

bool BenchHasServer() {
    return !LoadRecordsSettings().server.trimmed().isEmpty();
}

bool Traced(TRecordConnection& db) {
    return RecordSchemaVersionOf(db.Db()) >= TraceabilitySchemaVersion;
}
