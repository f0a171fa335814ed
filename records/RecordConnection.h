#pragma once
// A Qt SQL connection owned by one object: opened on a name of its own, closed and removed
// with it. SQLite for the bench's own file, PostgreSQL for the line's server.
#include "records/RecordSchema.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// The line's server as named in the settings: libpq's keywords (host, port, dbname, user,
// passfile, sslmode, connect_timeout ...) as "key=value" separated by blanks or ';', with blanks
// around '=' allowed and a value that holds blanks in single quotes. A host that starts with '/'
// is the folder of the server's Unix socket.
struct TServerAddress {
    QString host;
    int port = -1;
    QString dbname;
    QString user;
    QString options; // every other keyword, "key=value" separated by blanks, quoted where needed
    bool Empty() const { return host.isEmpty() && dbname.isEmpty(); }
};

// Parses "host=/run/postgresql dbname=velmar user=bench". A password is refused however it is
// written (password=, sslpassword=, inside another value or a connection string in dbname): the
// server's own ways (peer or trust on a socket, certificates, a password file of mode 0600) keep
// it out of the file. The error never repeats what might be a password.
bool ParseServerAddress(const QString& text, TServerAddress* address, QString* error);
QString ServerAddressText(const TServerAddress& address);
// text with every password in it replaced by ***: a password= word of an address (however it
// is spelt) and the password of a postgresql:// address. For messages that show an address or
// repeat what libpq was given.
QString WithoutPasswords(QString text);

// What the bench's file is opened for. The station saves into it and needs to write; the
// records tool reads it, writing only to bring an older file forward, and reads a file it cannot
// write (a read-only medium, another user's file) without writing anything beside it.
enum class BenchFileUse { Saving, Reading };

// What a connection to the line's server is for. Its tables are made and brought forward by the
// role that owns them (velmar-records init-server); a bench needs only to insert and read runs.
enum class ServerUse {
    // A bench sending runs: the tables at this program's version. A bench whose role may make or
    // alter them (one role for the whole line) brings them forward itself; one that may not says
    // that the owner has to.
    Bench,
    // velmar-records reading: never changed, readable from OldestReadableSchemaVersion on.
    Reading,
    // velmar-records init-server, as the owner of the tables: made or brought forward.
    Owner,
};

struct TServerSession {
    ServerUse use = ServerUse::Bench;
    // Set on the session before anything else runs on it; 0 leaves the server's own.
    int statementTimeoutMs = 0;
    int idleInTransactionMs = 0;
};

class TRecordConnection {
  public:
    TRecordConnection();
    ~TRecordConnection();
    TRecordConnection(const TRecordConnection&) = delete;
    TRecordConnection& operator=(const TRecordConnection&) = delete;

    // The bench's SQLite file, made when missing and brought to the current schema. A file
    // that is not one of ours (damaged, another program's, a newer schema) is refused with a
    // message saying so, and is left exactly as it was; so is one the station cannot write.
    bool OpenBenchFile(const QString& path, QString* error, BenchFileUse use = BenchFileUse::Saving);
    // Whether the bench's file open here is still the file at its path, with its write-ahead log
    // beside it: not removed, moved or replaced since it was opened. Compares device and inode
    // with stat() of the path, which never opens the file. True for a connection to a server.
    bool StillAtPath(QString* error) const;
    // The line's server, for session.use: its tables at this program's version (a bench, brought
    // forward where its role may), at a readable one (velmar-records), or made and brought forward
    // (their owner). A refusal names what was found there. Fails within the address's
    // connect_timeout (3 s when it names none) when the server does not answer, and within
    // about half a minute when it goes quiet later (keepalives and tcp_user_timeout, unless the
    // address names its own); a server that goes quiet while its host still acknowledges is for
    // the session's timeouts and the socket (WatchSocket).
    bool OpenServer(const TServerAddress& address, QString* error, const TServerSession& session = {});
    // Told the connection's socket as soon as the server has taken the connection (before any
    // statement), and -1 just before the connection is closed: another thread may shut the socket
    // down in between to end a wait on a server that has gone quiet (a Qt SQL connection is
    // closed only by its own thread). -1 too where the socket cannot be found.
    void WatchSocket(std::function<void(int socket)> watcher) { socketWatcher = std::move(watcher); }

    QSqlDatabase& Db() { return db; }
    bool IsOpen() const { return db.isOpen(); }
    // A bench file no longer at its path has its log folded into it first: SQLite does that only
    // for a file still at its path, and would leave the log for whatever file is there next.
    void Close();

    // A file's device and inode.
    struct TFileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const TFileId& other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const TFileId& other) const { return !(*this == other); }
        bool operator<(const TFileId& other) const {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };

  private:
    bool OpenSqlite(const QString& path, bool readOnly, QString* error);

    QString name;
    QSqlDatabase db;
    QString benchPath;           // the bench's file open here; empty for a server
    std::optional<TFileId> file; // what benchPath was right after it was opened
    std::optional<TFileId> wal;  // its write-ahead log, when it keeps one
    std::function<void(int)> socketWatcher;
    bool socketWatched = false; // told a socket that it has not yet been told is gone
};
