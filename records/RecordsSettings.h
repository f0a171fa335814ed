#pragma once
// Where the bench keeps its records and which server of the line also gets them: a small
// settings file of its own in the working directory, beside the station's 32-byte settings
// file. It holds no password: the server is reached on its Unix socket with the server's own
// authentication, or with a password file of mode 0600 named by passfile= in the address.
#include "records/RetestPolicy.h"

#include <QString>
#include <QStringList>

constexpr const char* RecordsSettingsFileName = "VelmarRecords.ini";
constexpr const char* DefaultRecordsDatabase = "test-records.sqlite";
// What a serial number must look like when the line sets no pattern of its own.
constexpr const char* DefaultSerialPattern = "[A-Za-z0-9][A-Za-z0-9_-]{2,31}";

struct TRecordsSettings {
    QString database = QString::fromLatin1(DefaultRecordsDatabase); // the bench's SQLite file
    QString server;       // the line's server ("host=... dbname=... user=..."); empty for none
    QString operatorName; // empty: the logged-in user
    QString serialPattern = QString::fromLatin1(DefaultSerialPattern);
    // A bench alone: the retest policy of its [policy] section. A bench of a line with a server
    // follows the server's policy instead (copied into its file at every contact).
    TRetestPolicy policy;
    // What the settings file held that the records refuse, each in words for the status line; the
    // defaults stand in for it.
    QStringList problems;
};

// Where text holds a control character (a NUL, an escape, a line break ...), which no field of a
// run takes from the settings: "U+0000 at 3"; empty when it holds none.
QString ControlCharacterIn(const QString& text);
// Why the operator name or the serial pattern cannot be used; empty when both can.
QString RecordsSettingsProblem(const TRecordsSettings& settings);

// Whether serial (trimmed) is a whole serial number of the line's pattern; an empty serial, one
// holding a control character, or a broken pattern never is.
bool SerialNumberMatches(const TRecordsSettings& settings, const QString& serial);

// The settings in fileName; the defaults for what it does not hold (or when it is missing).
TRecordsSettings LoadRecordsSettings(const QString& fileName = QString::fromLatin1(RecordsSettingsFileName));
// Written with mode 0600 when it names a server, and never with a password in the address.
bool SaveRecordsSettings(const TRecordsSettings& settings,
                         const QString& fileName = QString::fromLatin1(RecordsSettingsFileName));
