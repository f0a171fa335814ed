#include "records/RecordConnection.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

using TFileId = TRecordConnection::TFileId;

// Qt keeps connections in one list for the whole process, and adding a name already there replaces
// the older connection. The atomic counter gives each object a different name, on whatever thread
// it is made.
QString NextConnectionName() {
    static QAtomicInteger<int> next = 0;
    return QStringLiteral("velmar-records-%1").arg(next.fetchAndAddRelaxed(1));
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

std::optional<TFileId> IdOf(const QString& path, qint64* size = nullptr) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    if (size) *size = st.st_size;
    return TFileId{st.st_dev, st.st_ino};
}

// Whether this process may not write path (a folder: make files in it). A path that is missing
// says nothing here: opening it says what is wrong.
bool Unwritable(const QString& path, int mode = W_OK) {
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// The socket of a connection to the server: libpq's PQsocket of the driver's handle. libpq is the
// driver plugin's, loaded with it; the program itself does not link it.
int SocketOf(const QSqlDatabase& db) {
    using TSocketOf = int (*)(const void*);
    static const TSocketOf socketOf = [] {
        void* libpq = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        return libpq ? reinterpret_cast<TSocketOf>(::dlsym(libpq, "PQsocket")) : nullptr;
    }();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!socketOf || !handle.isValid() || !handle.typeName() || !QByteArray(handle.typeName()).endsWith('*'))
        return -1;
    const void* connection = *static_cast<void* const*>(handle.constData());
    return connection ? socketOf(connection) : -1;
}

// A server whose tables this bench's role may not make or change, in words for the line's engineer.
QString OwnerMustDoIt(const QString& found, const QString& why) {
    return QStringLiteral("%1, and this bench's role may not make or change the records' tables (%2): their "
                          "owner brings them to this station's records version %3 with velmar-records "
                          "init-server (docs/records.md); the runs wait in the outbox meanwhile.")
        .arg(found, why)
        .arg(RecordSchemaVersion);
}

// The bench files this process has open through SQLite. Closing any descriptor of a file drops
// every POSIX lock the process holds on it, SQLite's too: another program would then take the
// file for unused, fold its log in and remove it under the station's feet. So a file open here is
// never opened again outside SQLite (SQLite shares its descriptors between its own connections);
// only one not open here yet has its first bytes read with a file of ours.
struct TOpenBenchFiles {
    std::mutex mutex;
    std::map<TFileId, int> count;
};

TOpenBenchFiles& OpenBenchFiles() {
    static TOpenBenchFiles files;
    return files;
}

// A file of ours that holds anything starts as every SQLite database does.
bool LooksLikeSqlite(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(Shown(path), file.errorString());
        return false;
    }
    const QByteArray head = file.read(sizeof SqliteMagic);
    if (head == QByteArray(SqliteMagic, sizeof SqliteMagic)) return true;
    *error = QStringLiteral("%1 is not a records database (it is no SQLite file); it is left as it is.")
                 .arg(Shown(path));
    return false;
}

// SQLite's name for a file it is to take as it lies on the disk, locking nothing and making no
// log beside it.
QString ImmutableUri(const QString& path) {
    return QStringLiteral("file:") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           QStringLiteral("?immutable=1");
}

// One "key=value" word of a server's address.
struct TWord {
    QString key;
    QString value;
};

// libpq's words: blanks around '=' allowed, a value in single quotes may hold blanks, a backslash
// takes the next character as it is. ';' separates words as blanks do (Qt's driver makes every
// ';' a blank before libpq reads them).
std::optional<std::vector<TWord>> Words(const QString& text, QString* error) {
    std::vector<TWord> words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto separator = [&](qsizetype at) {
        return at < n && (text[at].isSpace() || text[at] == QLatin1Char(';'));
    };
    const auto blank = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (true) {
        while (separator(i))
            ++i;
        if (i >= n) return words;
        const qsizetype start = i;
        while (i < n && text[i] != QLatin1Char('=') && !separator(i))
            ++i;
        const QString key = text.mid(start, i - start);
        blank();
        if (key.isEmpty() || i >= n || text[i] != QLatin1Char('=')) {
            // The word itself only when it looks like a keyword: it could be a password typed in.
            static const QRegularExpression keyword(QStringLiteral("^[A-Za-z_]{1,32}$"));
            *error = keyword.match(key).hasMatch()
                         ? QStringLiteral("\"%1\" in the server's address is no key=value.").arg(key)
                         : QStringLiteral("The server's address holds a word that is no key=value.");
            return std::nullopt;
        }
        ++i;
        blank();
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            bool closed = false;
            for (++i; i < n && !closed;) {
                const QChar c = text[i++];
                if (c == QLatin1Char('\\') && i < n)
                    value += text[i++];
                else if (c == QLatin1Char('\''))
                    closed = true;
                else
                    value += c;
            }
            if (!closed) {
                *error = QStringLiteral("A quote in the server's address (%1=) is not closed.").arg(key);
                return std::nullopt;
            }
        } else {
            while (i < n && !separator(i)) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) ++i;
                value += text[i++];
            }
        }
        words.push_back({key.toLower(), value});
    }
}

// Why the word cannot be in a server's address; empty when it can. Never repeats the value.
QString Refused(const TWord& word) {
    static const QRegularExpression passwordWord(QStringLiteral("password\\s*="),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uriPassword(QStringLiteral("://[^/@\\s]*:[^/@\\s]*@"));
    if (word.key.contains(QLatin1String("password")) || passwordWord.match(word.value).hasMatch() ||
        uriPassword.match(word.value).hasMatch())
        return QStringLiteral("The server's address holds no password: use the server's own "
                              "authentication (peer on its socket, certificates) or a password file "
                              "(passfile=, mode 0600).");
    if (word.key == QLatin1String("dbname") &&
        (word.value.contains(QLatin1Char('=')) || word.value.contains(QLatin1String("://"))))
        return QStringLiteral("The server's dbname holds a connection string: give its words in the "
                              "address itself.");
    for (const QChar c : word.key + word.value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral(
                       "The server's address holds a control character (U+%1), which no connection "
                       "takes as it is written.")
                .arg(static_cast<int>(c.unicode()), 4, 16, QLatin1Char('0'));
    if (word.value.contains(QLatin1Char(';')))
        return QStringLiteral("The server's %1 holds a ';', which the connection would take for a "
                              "separator.")
            .arg(word.key);
    return {};
}

// A value as libpq reads it back: in quotes where it is empty or holds a blank, a quote or a
// backslash.
QString Quoted(const QString& value) {
    static const QRegularExpression special(QStringLiteral("[\\s'\\\\]"));
    if (!value.isEmpty() && !special.match(value).hasMatch()) return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

bool ParseServerAddress(const QString& text, TServerAddress* address, QString* error) {
    const std::optional<std::vector<TWord>> words = Words(text, error);
    if (!words) return false;
    TServerAddress parsed;
    QStringList others;
    for (const TWord& word : *words) {
        const QString refused = Refused(word);
        if (!refused.isEmpty()) {
            *error = refused;
            return false;
        }
        if (word.key == QLatin1String("host")) {
            parsed.host = word.value;
        } else if (word.key == QLatin1String("port")) {
            bool ok = false;
            parsed.port = word.value.toInt(&ok);
            if (!ok || parsed.port <= 0 || parsed.port > 65535) {
                *error = QStringLiteral("The server's port \"%1\" is no port number.").arg(word.value);
                return false;
            }
        } else if (word.key == QLatin1String("dbname")) {
            parsed.dbname = word.value;
        } else if (word.key == QLatin1String("user")) {
            parsed.user = word.value;
        } else {
            others << word.key + QLatin1Char('=') + Quoted(word.value);
        }
    }
    parsed.options = others.join(QLatin1Char(' '));
    *address = parsed;
    return true;
}

QString ServerAddressText(const TServerAddress& address) {
    QStringList items;
    if (!address.host.isEmpty()) items << QStringLiteral("host=") + Quoted(address.host);
    if (address.port > 0) items << QStringLiteral("port=%1").arg(address.port);
    if (!address.dbname.isEmpty()) items << QStringLiteral("dbname=") + Quoted(address.dbname);
    if (!address.user.isEmpty()) items << QStringLiteral("user=") + Quoted(address.user);
    if (!address.options.isEmpty()) items << address.options;
    return items.join(QLatin1Char(' '));
}

QString WithoutPasswords(QString text) {
    static const QRegularExpression word(
        QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral("(://[^/@\\s:]*:)[^/@\\s]*@"));
    text.replace(word, QStringLiteral("\\1***"));
    text.replace(uri, QStringLiteral("\\1***@"));
    return text;
}

TRecordConnection::TRecordConnection() : name(NextConnectionName()) {}

TRecordConnection::~TRecordConnection() {
    Close();
}

void TRecordConnection::Close() {
    if (socketWatched) {
        socketWatched = false;
        socketWatcher(-1);
    }
    QString moved;
    if (db.isOpen() && wal && !StillAtPath(&moved)) {
        // SQLite folds its log into the file on closing only while the file is at its path. A
        // file removed or moved keeps what its log holds only when it is folded in here, and the
        // log, named after the path, is left empty rather than taken for the log of whatever
        // file is at the path next.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    if (db.isValid()) db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    if (file) {
        TOpenBenchFiles& open = OpenBenchFiles();
        std::lock_guard<std::mutex> lock(open.mutex);
        if (--open.count[*file] <= 0) open.count.erase(*file);
    }
    file.reset();
    wal.reset();
    benchPath.clear();
}

bool TRecordConnection::OpenSqlite(const QString& path, bool readOnly, QString* error) {
    TOpenBenchFiles& open = OpenBenchFiles();
    std::lock_guard<std::mutex> lock(open.mutex);
    qint64 size = 0;
    const std::optional<TFileId> before = IdOf(path, &size);
    if (before && size > 0 && open.count.count(*before) == 0 && !LooksLikeSqlite(path, error)) return false;
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        *error = QStringLiteral("Qt's SQLite driver is not installed.");
        return false;
    }
    if (!readOnly) {
        db.setDatabaseName(path);
    } else if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        // A station writes it (or left its log): read through the log, as a reader of it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
    } else {
        // Nothing writes it: as it lies, for a log cannot be made in a folder that cannot be
        // written.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(ImmutableUri(path));
    }
    if (!db.open()) {
        *error = QStringLiteral("%1: %2").arg(Shown(path), db.lastError().text().simplified());
        return false;
    }
    const std::optional<TFileId> now = IdOf(path);
    if (!now || (before && *before != *now)) {
        db.close();
        *error = QStringLiteral("%1 was replaced while it was being opened; try again.").arg(Shown(path));
        return false;
    }
    ++open.count[*now];
    file = now;
    benchPath = path;
    return true;
}

bool TRecordConnection::OpenBenchFile(const QString& path, QString* error, BenchFileUse use) {
    Close();
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("%1 is a folder, not a records database.").arg(Shown(path));
        return false;
    }
    const bool fileUnwritable = info.exists() && Unwritable(path);
    const bool folderUnwritable = Unwritable(info.absolutePath(), W_OK | X_OK);
    const bool readOnly = fileUnwritable || folderUnwritable;
    if (readOnly && use == BenchFileUse::Saving) {
        *error =
            QStringLiteral("%1 cannot be written (%2 is read-only): the station cannot save runs there.")
                .arg(Shown(path), fileUnwritable ? QStringLiteral("the file") : QStringLiteral("its folder"));
        return false;
    }
    if (!OpenSqlite(path, readOnly, error)) return false;
    QSqlQuery pragma(db);
    // A commit is on the disk when it returns: a power cut keeps it or, mid-write, rolls it back.
    pragma.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // Every page's cells checked as it is read: a damaged page is an error, never cells read from
    // beyond the page (which may or may not look damaged, depending on what lies there).
    pragma.exec(QStringLiteral("PRAGMA cell_size_check = ON"));
    if (!PrepareRecordSchema(db, readOnly ? 0 : RecordSchemaVersion, error)) {
        *error = QStringLiteral("%1: %2").arg(Shown(path), *error);
        Close();
        return false;
    }
    if (readOnly) {
        // Read as it is: the runs read alike from the oldest readable version on.
        const int version = RecordSchemaVersionOf(db);
        if (version >= OldestReadableSchemaVersion) return true;
        *error = version == 0 ? QStringLiteral("%1 holds no records yet.").arg(Shown(path))
                              : QStringLiteral("%1 is at records version %2, older than this program's %3, "
                                               "and cannot be brought forward where it is (it cannot be "
                                               "written): read a copy of it in a folder that can be written.")
                                    .arg(Shown(path))
                                    .arg(version)
                                    .arg(RecordSchemaVersion);
        Close();
        return false;
    }
    // Write-ahead log, set only on a file known to be ours: a reader in the middle of its answer
    // (velmar-records exporting a year of runs) never holds a save, which would otherwise wait
    // and then fail as "locked".
    // The log is made by the first read after the change: its identity is taken after one.
    if (pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && pragma.next() &&
        pragma.value(0).toString() == QLatin1String("wal") &&
        pragma.exec(QStringLiteral("SELECT count(*) FROM velmar_schema")) && pragma.next())
        wal = IdOf(path + QStringLiteral("-wal"));
    pragma.finish();
    return true;
}

bool TRecordConnection::StillAtPath(QString* error) const {
    if (!file) return true;
    const std::optional<TFileId> now = IdOf(benchPath);
    if (!now || *now != *file) {
        *error =
            QStringLiteral("%1 is no longer the records database that was opened: it was %2 since.")
                .arg(Shown(benchPath), now ? QStringLiteral("replaced") : QStringLiteral("removed or moved"));
        return false;
    }
    if (!wal) return true;
    const std::optional<TFileId> log = IdOf(benchPath + QStringLiteral("-wal"));
    if (!log || *log != *wal) {
        *error = QStringLiteral("%1-wal, the log of the records database, was removed or replaced by "
                                "another program: what went into it is lost to the file.")
                     .arg(Shown(benchPath));
        return false;
    }
    return true;
}

bool TRecordConnection::OpenServer(const TServerAddress& address, QString* error,
                                   const TServerSession& session) {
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
    std::optional<std::vector<TWord>> words = Words(address.options, error);
    if (!words) return false;
    QStringList options;
    QStringList keys;
    for (const TWord& word : *words) {
        const QString refused = Refused(word);
        if (!refused.isEmpty()) {
            *error = refused;
            return false;
        }
        options << word.key + QLatin1Char('=') + Quoted(word.value);
        keys << word.key;
    }
    for (const char* const* fallback = ConnectionFallbacks; *fallback; ++fallback) {
        const QString item = QString::fromLatin1(*fallback);
        if (!keys.contains(item.section(QLatin1Char('='), 0, 0))) options << item;
    }
    // Qt's driver makes each ';' a blank: no value holds one (Refused above).
    db.setConnectOptions(options.join(QLatin1Char(';')));
    const auto failed = [&](const QString& why) {
        *error = WithoutPasswords(
            QStringLiteral("The line's server (%1): %2").arg(ServerAddressText(address), why));
        Close();
        return false;
    };
    if (!db.open()) return failed(db.lastError().text().simplified());
    if (socketWatcher) {
        socketWatched = true;
        socketWatcher(SocketOf(db));
    }
    QSqlQuery set(db);
    for (const auto& [setting, ms] :
         {std::pair{"statement_timeout", session.statementTimeoutMs},
          std::pair{"idle_in_transaction_session_timeout", session.idleInTransactionMs}})
        if (ms > 0 && !set.exec(QStringLiteral("SET %1 = %2").arg(QLatin1String(setting)).arg(ms)))
            return failed(set.lastError().text().simplified());

    const TSchemaFound found = FindRecordSchema(db);
    const bool known = found.kind == TSchemaFound::Ours || found.kind == TSchemaFound::Empty;
    if (!known) return failed(SchemaFoundText(found) + QStringLiteral("; it is left as it is."));
    if (found.version > RecordSchemaVersion)
        return failed(
            QStringLiteral("is at records version %1, newer than this program's %2; it is left as it is.")
                .arg(found.version)
                .arg(RecordSchemaVersion));
    if (session.use == ServerUse::Reading) {
        if (found.version >= OldestReadableSchemaVersion) return true;
        return failed(
            found.version == 0
                ? QStringLiteral("holds no test records yet.")
                : QStringLiteral("is at records version %1, older than this program's %2: the owner of "
                                 "the records' tables brings it forward with velmar-records "
                                 "init-server.")
                      .arg(found.version)
                      .arg(RecordSchemaVersion));
    }
    if (found.version == RecordSchemaVersion) return true;
    bool denied = false;
    if (PrepareRecordSchema(db, RecordSchemaVersion, error, &denied)) return true;
    if (!denied || session.use == ServerUse::Owner) return failed(*error);
    return failed(OwnerMustDoIt(found.version == 0
                                    ? QStringLiteral("holds none of the records' tables yet")
                                    : QStringLiteral("is at records version %1, older than this station's %2")
                                          .arg(found.version)
                                          .arg(RecordSchemaVersion),
                                *error));
}
