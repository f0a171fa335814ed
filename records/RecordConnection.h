#pragma once
// A Qt SQL connection owned by one object: opened on a name of its own, closed and removed
// with it. SQLite for the bench's own file, PostgreSQL for the line's server.
#include "records/RecordSchema.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// The line's server as named in the settings: libpq's keywords (host, port, dbname, user,
// passfile, sslmode, connect_timeout ...) as "key=value" separated by blanks. A host that
// starts with '/' is the folder of the server's Unix socket.
struct TServerAddress {
    QString host;
    int port = -1;
    QString dbname;
    QString user;
    QString options; // every other keyword, for the connection as they are
    bool Empty() const { return host.isEmpty() && dbname.isEmpty(); }
};

// Parses "host=/run/postgresql dbname=velmar user=bench". A password is refused: the server's
// own ways (peer or trust on a socket, a password file of mode 0600) keep it out of the file.
bool ParseServerAddress(const QString& text, TServerAddress* address, QString* error);
QString ServerAddressText(const TServerAddress& address);

class TRecordConnection {
  public:
    TRecordConnection();
    ~TRecordConnection();
    TRecordConnection(const TRecordConnection&) = delete;
    TRecordConnection& operator=(const TRecordConnection&) = delete;

    // The bench's SQLite file, made when missing and brought to the current schema. A file
    // that is not one of ours (damaged, another program's, a newer schema) is refused with a
    // message saying so, and is left exactly as it was.
    bool OpenBenchFile(const QString& path, QString* error);
    // The line's server, brought to the current schema; fails within the address's
    // connect_timeout (3 s when it names none) when the server does not answer, and within
    // about half a minute when it goes quiet later (keepalives and tcp_user_timeout, unless the
    // address names its own).
    bool OpenServer(const TServerAddress& address, QString* error);

    QSqlDatabase& Db() { return db; }
    bool IsOpen() const { return db.isOpen(); }
    void Close();

  private:
    QString name;
    QSqlDatabase db;
};
