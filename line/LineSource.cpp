/*
 * Holds the one connection the answers read through and opens it on demand. Db comes before every
 * read and gives the database or an error. After a failed read the caller asks StillAnswers, which
 * closes a connection that no longer answers, so the next Db opens a new one.
 */
#include "line/LineSource.h"

#include <QFileInfo>
#include <QSqlQuery>

bool TLineSource::Open(QString* error) {
    if (!settings.OnServer())
        return connection.OpenBenchFile(settings.database, error, BenchFileUse::Reading);
    TServerSession session;
    session.use = ServerUse::Reading;
    session.statementTimeoutMs = LineStatementMs;
    session.idleInTransactionMs = LineStatementMs;
    return connection.OpenServer(settings.server, error, session);
}

QSqlDatabase* TLineSource::Db(QString* error) {
    // A bench's file replaced or moved since (a copy put in its place) is read where it is now.
    if (connection.IsOpen() && !connection.StillAtPath(error)) connection.Close();
    if (!connection.IsOpen() && !Open(error)) return nullptr;
    return &connection.Db();
}

bool TLineSource::StillAnswers() {
    if (!connection.IsOpen()) return false;
    QSqlQuery probe(connection.Db());
    if (probe.exec(QStringLiteral("SELECT 1")) && probe.next()) return true;
    probe.finish();
    connection.Close();
    return false;
}

QString TLineSource::Shown() const {
    if (!settings.OnServer()) return QFileInfo(settings.database).absoluteFilePath();
    // libpq takes a host with a leading slash as a socket directory, so there is no host name to
    // show.
    if (settings.server.host.startsWith(QLatin1Char('/')) || settings.server.host.isEmpty())
        return QStringLiteral("the server on this machine");
    return settings.server.host;
}
