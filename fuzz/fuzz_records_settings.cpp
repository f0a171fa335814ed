// Any text as VelmarRecords.ini: the read gives a database, an address with no password in it and
// a serial pattern, whatever the file holds; the pattern never takes an empty serial number and
// reads a serial as trimmed; the settings saved read back as they were, the file kept to its owner
// (mode 0600) when it names a server; and a plain file of the four keys reads as written.
#include "RecordsFuzzing.h"
#include "records/RecordConnection.h"
#include "records/RecordsSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
QString Folder;
int Serial = 0;

// The settings reader keeps the files it has read and reads one again only when its size or time
// has changed. Each input goes into the same two files (a new name each time would pile up kept
// files, and the leak check would run after every input), given a time of their own so that they
// are read again even when as long as the last.
QString Path(const char* name) {
    return Folder + QLatin1Char('/') + QLatin1String(name);
}

void Touch(const QString& path) {
    const timespec when = {static_cast<time_t>(1000000000 + Serial++), 0};
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Hiding a password again may hide more of what follows it ("password=***x" becomes
// "password=***"): an address with a password hidden in it is not compared after a save.
bool HidesSome(const QString& server) {
    return server.contains(QLatin1String("***"));
}

// The settings reader drops a byte order mark that begins a value in the file: such settings
// are not compared after a save.
bool BeginsWithMark(const TRecordsSettings& s) {
    for (const QString& value : {s.database, s.server, s.operatorName, s.serialPattern})
        if (value.startsWith(QChar(0xfeff))) return true;
    return false;
}

bool Same(const TRecordsSettings& a, const TRecordsSettings& b) {
    return a.database == b.database && a.server == b.server && a.operatorName == b.operatorName &&
           a.serialPattern == b.serialPattern;
}

// The settings reader gives these characters a meaning of its own in a value as written by hand
// (a comma makes a list, a ';' begins a comment, quotes and backslashes are taken away, a value
// that begins with '@' may be read as a type): a plain file holds none of them.
bool Plain(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || QStringLiteral(",;\"\\").contains(c)) return false;
    return !value.trimmed().startsWith(QLatin1Char('@'));
}

// "[records]" and then key=value lines of the four keys, each at most once, every value plain:
// the values as written, trimmed; nothing for any other file.
std::optional<std::map<QString, QString>> PlainFile(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.takeFirst() != QLatin1String("[records]")) return std::nullopt;
    static const QStringList keys = {QStringLiteral("database"), QStringLiteral("server"),
                                     QStringLiteral("operator"), QStringLiteral("serial_pattern")};
    std::map<QString, QString> values;
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) return std::nullopt;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (!keys.contains(key) || values.count(key) || !Plain(value)) return std::nullopt;
        values[key] = value.trimmed();
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    QByteArray folder = ScratchFolder() + "/velmar-fuzz-records-settings-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    Folder = QString::fromLocal8Bit(folder);
    std::atexit([] { QDir(Folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString in = Path("in.ini");
    {
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(bytes);
    }
    Touch(in);
    const TRecordsSettings read = LoadRecordsSettings(in);

    CHECK(!read.database.isEmpty() && read.database == read.database.trimmed());
    CHECK(!read.serialPattern.isEmpty());
    CHECK(AllHidden(read.server));
    CHECK(!SerialNumberMatches(read, QString()));
    CHECK(!SerialNumberMatches(read, QStringLiteral("  ")));
    for (const QString& serial : {read.operatorName, QStringLiteral("A261222-00001")})
        CHECK(SerialNumberMatches(read, serial) ==
              SerialNumberMatches(read, QStringLiteral(" ") + serial + QStringLiteral(" \t")));
    TServerAddress address;
    QString error;
    if (!ParseServerAddress(read.server, &address, &error)) CHECK(!error.isEmpty());

    if (const auto plain = PlainFile(QString::fromUtf8(bytes))) {
        const auto value = [&](const char* key, const QString& otherwise) {
            const auto it = plain->find(QString::fromLatin1(key));
            return it == plain->end() || it->second.isEmpty() ? otherwise : it->second;
        };
        const TRecordsSettings defaults;
        CHECK(read.database == value("database", defaults.database));
        CHECK(read.server == WithoutPasswords(value("server", QString())));
        CHECK(read.operatorName == value("operator", QString()));
        CHECK(read.serialPattern == value("serial_pattern", defaults.serialPattern));
    }

    // Saved over the last input's settings, as the station saves over the file it read.
    const QString out = Path("out.ini");
    if (SaveRecordsSettings(read, out)) {
        struct stat st {};
        CHECK(::stat(QFile::encodeName(out).constData(), &st) == 0);
        if (!read.server.isEmpty()) CHECK((st.st_mode & 0777) == 0600);
        Touch(out);
        const TRecordsSettings again = LoadRecordsSettings(out);
        TRecordsSettings expected = read;
        if (HidesSome(read.server)) {
            CHECK(AllHidden(again.server));
            expected.server = again.server;
        }
        CHECK(BeginsWithMark(read) || Same(again, expected));
    }
    return 0;
}
