#pragma once
// What velmar-line shows and where it listens: the settings file ([line] server=, db=, listen=,
// stale_seconds=, chart_js=) with the command line over it. The records come from the line's
// server (libpq words, never a password) or from one bench's SQLite file.
#include "records/RecordConnection.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

constexpr const char* DefaultLineSettingsFile = "/etc/velmar/velmar-line.ini";
constexpr quint16 DefaultLinePort = 8080;
constexpr int DefaultStaleSeconds = 30;

struct TLineSettings {
    TServerAddress server; // empty when the records are a bench's file
    QString database;      // the bench's SQLite file; empty for the server
    QHostAddress listenHost = QHostAddress(QHostAddress::LocalHost);
    quint16 listenPort = DefaultLinePort;
    int staleSeconds = DefaultStaleSeconds; // a bench not heard from this long greys out
    QString chartJs = QStringLiteral(VELMAR_CHART_JS);
    bool OnServer() const { return !server.Empty(); }
};

// What the command line asks for: settings to serve with, or a text to print and leave (the
// version, the help), or an error (one line; exit status 2).
struct TLineCall {
    std::optional<TLineSettings> settings;
    QString print;
    QString error;
};
TLineCall LineCallOf(const QStringList& arguments);

// "127.0.0.1:8080", "[::1]:8080"; false with an error naming what is wrong.
bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port, QString* error);
