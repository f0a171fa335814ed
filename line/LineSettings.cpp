/*
 * Works out from the command line and the ini file what to serve, or which text or error to print
 * instead. LineCallOf first deals with version, help and stray words, then gathers the raw texts
 * in a TRead, the file's first and the command line's over them. Only then are the texts checked
 * and turned into TLineSettings. An empty text means that nothing was given, so the default stays.
 */
#include "line/LineSettings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace {
// A value of the settings file as written: a value with commas reads as a list there.
QString SettingText(const QSettings& file, const QString& key) {
    // QSettings splits an unquoted value at its commas: a,b comes back as a list of two items,
    // which a plain toString() would lose. Joining them gives a,b again.
    const QVariant value = file.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    return value.toString().trimmed();
}

// Takes 1 and 86400 and refuses 0 and 86401; empty or overflowing text leaves number false and is
// refused as well. The target is written only on success, and the error repeats at most 40
// characters of the text.
bool ParseSeconds(const QString& text, int* seconds, QString* error) {
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value < 1 || value > 86400) {
        *error = QStringLiteral("\"%1\" is no number of seconds (1 to 86400)").arg(text.left(40));
        return false;
    }
    *seconds = value;
    return true;
}

// The settings as unchecked text, so that the file and the command line can fill the same fields
// before anything is parsed.
struct TRead {
    QString server;
    QString database;
    QString listen;
    QString stale;
    QString chartJs;
};

bool ReadSettingsFile(const QString& path, TRead* read, QString* error) {
    // The file is looked at first because QSettings reports no error for a path that does not
    // exist; it would just read as empty.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || !info.isReadable()) {
        *error = QStringLiteral("%1: no such settings file, or it cannot be read").arg(path);
        return false;
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        *error = QStringLiteral("%1: not a settings file (ini)").arg(path);
        return false;
    }
    // Keys outside [line] are not seen, and a key that is absent gives empty text, which counts as
    // not given.
    file.beginGroup(QStringLiteral("line"));
    // A password written in by hand is never repeated: the address is refused with *** for it.
    read->server = WithoutPasswords(SettingText(file, QStringLiteral("server")));
    read->database = SettingText(file, QStringLiteral("db"));
    read->listen = SettingText(file, QStringLiteral("listen"));
    read->stale = SettingText(file, QStringLiteral("stale_seconds"));
    read->chartJs = SettingText(file, QStringLiteral("chart_js"));
    return true;
}

// Cuts the parser's help after its first line break and puts the view's own description in place
// of that first line.
QString HelpText(const QCommandLineParser& parser) {
    return QStringLiteral("velmar-line: the line's view in a browser, read-only: the benches now, the "
                          "yields, the failed steps, a unit's story, a run and the jigs' health.\n\n") +
           parser.helpText().section(QLatin1Char('\n'), 1);
}
} // namespace

bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port, QString* error) {
    // The last colon splits, since an IPv6 address has colons of its own: [::1]:8080 gives [::1]
    // and 8080, and the brackets are taken off before the address is parsed.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString hostText = colon < 0 ? QString() : text.left(colon);
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
        hostText = hostText.mid(1, hostText.size() - 2);
    bool number = false;
    const uint value = colon < 0 ? 0 : text.mid(colon + 1).toUInt(&number);
    QHostAddress address;
    // setAddress reads numeric addresses and looks no name up, so localhost:8080 is refused, and
    // so is :8080 with its empty host. Ports 0 to 65535 pass. host and port are written only after
    // every test, so a refused text leaves the caller's defaults as they were.
    if (colon < 0 || !number || value > 65535 || !address.setAddress(hostText)) {
        *error = QStringLiteral("\"%1\" is no address to listen on (ADDRESS:PORT, such as 127.0.0.1:8080)")
                     .arg(text.left(80));
        return false;
    }
    *host = address;
    *port = static_cast<quint16>(value);
    return true;
}

TLineCall LineCallOf(const QStringList& arguments) {
    QCommandLineParser parser;
    // Makes -server mean the same as --server; by default Qt would read it as a cluster of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The line's PostgreSQL server, as libpq's key=value words "
                                                   "(no password)."),
                                    QStringLiteral("ADDRESS"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("One bench's SQLite records file."),
                                QStringLiteral("FILE"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("The settings file (default %1, read when it is there).")
                                        .arg(QLatin1String(DefaultLineSettingsFile)),
                                    QStringLiteral("FILE"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Where to listen (default 127.0.0.1:%1; port 0 takes a "
                                                   "free one).")
                                        .arg(DefaultLinePort),
                                    QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption stale(
        QStringLiteral("stale-seconds"),
        QStringLiteral("A bench not heard from this long greys out (default %1).").arg(DefaultStaleSeconds),
        QStringLiteral("N"));
    const QCommandLineOption chart(
        QStringLiteral("chart-js"),
        QStringLiteral("Chart.js, served to the pages (default %1).").arg(QLatin1String(VELMAR_CHART_JS)),
        QStringLiteral("FILE"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the version."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this."));
    parser.addOptions({server, db, config, listen, stale, chart, version, help});

    TLineCall call;
    // parse() hands errors back, where process() would print them and end the program itself.
    if (!parser.parse(arguments)) {
        call.error = parser.errorText();
        return call;
    }
    // Version and help are answered before stray words and settings are looked at, so they work
    // even with a broken settings file; with both given, the version wins.
    if (parser.isSet(version)) {
        call.print = QStringLiteral("velmar-line %1\n").arg(QLatin1String(VELMAR_VERSION));
        return call;
    }
    if (parser.isSet(help)) {
        call.print = HelpText(parser);
        return call;
    }
    if (!parser.positionalArguments().isEmpty()) {
        call.error = QStringLiteral("unexpected \"%1\" (velmar-line takes options only; --help)")
                         .arg(parser.positionalArguments().first().left(80));
        return call;
    }

    TRead read;
    const QString configPath =
        parser.isSet(config) ? parser.value(config) : QString::fromLatin1(DefaultLineSettingsFile);
    // The default file may be absent, but one named with --config must exist: ReadSettingsFile
    // then reports it missing.
    if ((parser.isSet(config) || QFileInfo::exists(configPath)) &&
        !ReadSettingsFile(configPath, &read, &call.error))
        return call;
    // The command line names the records alone when it names them at all.
    if (parser.isSet(server) || parser.isSet(db)) {
        // Both fields are set even when one option is given, because an option not given yields
        // empty text. With a server in the file and --db bench.db, the server is emptied here and
        // does not clash with the file below.
        read.server = parser.value(server).trimmed();
        read.database = parser.value(db).trimmed();
    }
    if (parser.isSet(listen)) read.listen = parser.value(listen).trimmed();
    if (parser.isSet(stale)) read.stale = parser.value(stale).trimmed();
    if (parser.isSet(chart)) read.chartJs = parser.value(chart).trimmed();

    TLineSettings settings;
    if (!read.server.isEmpty() && !read.database.isEmpty()) {
        call.error = QStringLiteral("give the line's server or a bench's file, not both");
        return call;
    }
    if (read.server.isEmpty() && read.database.isEmpty()) {
        call.error =
            QStringLiteral("no records to show: give --server ADDRESS or --db FILE, or name one in %1")
                .arg(configPath);
        return call;
    }
    if (!read.server.isEmpty()) {
        if (!ParseServerAddress(read.server, &settings.server, &call.error)) return call;
        // An address can parse and still be empty; OnServer() would then be false and the records
        // would be taken for a bench's file with no path.
        if (settings.server.Empty()) {
            call.error = QStringLiteral("the server's address names neither host nor dbname");
            return call;
        }
    }
    if (!read.database.isEmpty()) {
        // A directory fails this test too; what the file holds is not looked at here.
        if (!QFileInfo(read.database).isFile()) {
            call.error = QStringLiteral("%1: no such records database").arg(read.database);
            return call;
        }
        settings.database = read.database;
    }
    if (!read.listen.isEmpty() &&
        !ParseListenAddress(read.listen, &settings.listenHost, &settings.listenPort, &call.error))
        return call;
    if (!read.stale.isEmpty() && !ParseSeconds(read.stale, &settings.staleSeconds, &call.error)) {
        // ParseSeconds does not know which setting it reads, so the name is put before its message
        // here.
        call.error = QStringLiteral("stale seconds: ") + call.error;
        return call;
    }
    if (!read.chartJs.isEmpty()) settings.chartJs = read.chartJs;
    // Set last, so a call that carries settings carries no error, and each early return leaves
    // them unset.
    call.settings = settings;
    return call;
}
