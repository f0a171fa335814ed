/*
 * Opens a named Qt SQL connection to an SQLite file or a PostgreSQL server and hands it over only
 * once PrepareRecordSchema has accepted it. Both ways of opening close what was open before, then
 * set up the driver, connect and check the schema; a refusal fills the caller's error text.
 * ParseServerAddress and ServerAddressText turn the settings text into an address and back, and
 * the address supplies the server's connection options.
 */
#include "records/RecordConnection.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// The array's size counts the closing zero byte, so 16 bytes are compared: the 15 characters and
// the zero that ends them in an SQLite header.
constexpr char SqliteMagic[] = "SQLite format 3";
// What a connection to the line's server uses where its address names nothing else: an answer
// to the connection within 3 s, and a server gone quiet (a host switched off, a cable pulled in
// the middle of a transaction) noticed within half a minute rather than the system's hours.
constexpr const char* ConnectionFallbacks[] = {"connect_timeout=3",      "keepalives_idle=10",
                                               "keepalives_interval=5",  "keepalives_count=3",
                                               "tcp_user_timeout=30000", nullptr};

// Qt keeps connections in one list for the whole process, and adding a name already there replaces
// the older connection. The atomic counter gives each object a different name, on whatever thread
// it is made.
QString NextConnectionName() {
    static QAtomicInteger<int> next = 0;
    return QStringLiteral("velmar-records-%1").arg(next.fetchAndAddRelaxed(1));
}

// A file of ours is empty (just made) or starts as every SQLite database does.
bool LooksLikeSqlite(const QString& path, QString* error) {
    QFile file(path);
    // A missing file passes too, as SQLite makes it on opening.
    if (!file.exists() || file.size() == 0) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray head = file.read(sizeof SqliteMagic);
    if (head == QByteArray(SqliteMagic, sizeof SqliteMagic)) return true;
    *error = QStringLiteral("%1 is not a records database (it is no SQLite file); it is left as it is.")
                 .arg(QDir::toNativeSeparators(path));
    return false;
}
} // namespace

// Writes to address only when the whole text parses, so a refused text leaves the caller's old
// address as it was.
bool ParseServerAddress(const QString& text, TServerAddress* address, QString* error) {
    TServerAddress parsed;
    QStringList others;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& item : text.split(blanks, Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Catches an item without an equals sign (-1) and one with nothing before it (0). An empty
        // value, as in "host=", passes.
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" in the server's address is no key=value.").arg(item);
            return false;
        }
        // Only the key is lowered; a value keeps its case. When host, port, dbname or user is
        // named twice, the last one counts.
        const QString key = item.left(eq).toLower();
        const QString value = item.mid(eq + 1);
        if (key == QLatin1String("password")) {
            *error = QStringLiteral("The server's address holds no password: use the server's own "
                                    "authentication or a password file (passfile=, mode 0600).");
            return false;
        }
        if (key == QLatin1String("host")) {
            parsed.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            parsed.port = value.toInt(&ok);
            // Zero is refused along with text that is no number, so a port above zero means that
            // the address named one.
            if (!ok || parsed.port <= 0 || parsed.port > 65535) {
                *error = QStringLiteral("The server's port \"%1\" is no port number.").arg(value);
                return false;
            }
        } else if (key == QLatin1String("dbname")) {
            parsed.dbname = value;
        } else if (key == QLatin1String("user")) {
            parsed.user = value;
        } else {
            others << key + QLatin1Char('=') + value;
        }
    }
    parsed.options = others.join(QLatin1Char(' '));
    *address = parsed;
    return true;
}

// Writes the named fields first and the other options last, whatever order they were typed in:
// "sslmode=require PORT=5433 host=bench" parses and comes back as "host=bench port=5433
// sslmode=require".
QString ServerAddressText(const TServerAddress& address) {
    QStringList items;
    if (!address.host.isEmpty()) items << QStringLiteral("host=") + address.host;
    if (address.port > 0) items << QStringLiteral("port=%1").arg(address.port);
    if (!address.dbname.isEmpty()) items << QStringLiteral("dbname=") + address.dbname;
    if (!address.user.isEmpty()) items << QStringLiteral("user=") + address.user;
    if (!address.options.isEmpty()) items << address.options;
    return items.join(QLatin1Char(' '));
}

TRecordConnection::TRecordConnection() : name(NextConnectionName()) {}

TRecordConnection::~TRecordConnection() {
    Close();
    // removeDatabase expects that no QSqlDatabase still refers to the connection; without letting
    // go of this one first, Qt warns that it is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

void TRecordConnection::Close() {
    if (db.isValid()) db.close();
}

bool TRecordConnection::OpenBenchFile(const QString& path, QString* error) {
    Close();
    // The file's first bytes are read before SQLite gets to open it, so another program's file is
    // turned away untouched.
    if (!LooksLikeSqlite(path, error)) return false;
    if (QFileInfo(path).isDir()) {
        *error =
            QStringLiteral("%1 is a folder, not a records database.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The name stays the same for the object's life: opening again replaces the connection
    // registered under it.
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        *error = QStringLiteral("Qt's SQLite driver is not installed.");
        return false;
    }
    db.setDatabaseName(path);
    if (!db.open()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), db.lastError().text());
        return false;
    }
    QSqlQuery pragma(db);
    // A commit is on the disk when it returns: a power cut keeps it or, mid-write, rolls it back.
    pragma.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // SQLite checks the REFERENCES clauses only on connections that ask for it, so this is set at
    // each opening.
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // In milliseconds: a statement that meets another connection's lock retries for up to 5 s
    // before it fails.
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // The schema's messages are written to follow a name, such as "holds another program's
    // tables", so the path is put in front here.
    if (!PrepareRecordSchema(db, RecordSchemaVersion, error)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), *error);
        Close();
        return false;
    }
    // Write-ahead log, set only on a file known to be ours: a reader in the middle of its answer
    // (velmar-records exporting a year of runs) never holds a save, which would otherwise wait
    // and then fail as "locked".
    pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    return true;
}

bool TRecordConnection::OpenServer(const TServerAddress& address, QString* error) {
    Close();
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        *error = QStringLiteral("Qt's PostgreSQL driver is not installed.");
        return false;
    }
    db.setHostName(address.host);
    if (address.port > 0) db.setPort(address.port);
    db.setDatabaseName(address.dbname);
    db.setUserName(address.user);
    QString options = address.options;
    for (const char* const* fallback = ConnectionFallbacks; *fallback; ++fallback) {
        // The equals sign is part of the search, so a keyword counts as named only with a value
        // after it. Options of "connect_timeout=10" keep their 10 and gain the other four
        // fallbacks.
        const QString keyword =
            QString::fromLatin1(*fallback).section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        if (!options.contains(keyword))
            options = (options + QLatin1Char(' ') + QLatin1String(*fallback)).trimmed();
    }
    // Qt takes connection options separated by semicolons, while the address holds them separated
    // by blanks.
    db.setConnectOptions(options.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(';')));
    if (!db.open()) {
        *error = QStringLiteral("The line's server (%1): %2")
                     .arg(ServerAddressText(address), db.lastError().text().simplified());
        Close();
        return false;
    }
    if (!PrepareRecordSchema(db, RecordSchemaVersion, error)) {
        *error = QStringLiteral("The line's server (%1): %2").arg(ServerAddressText(address), *error);
        Close();
        return false;
    }
    return true;
}
