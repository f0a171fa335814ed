#include "records/RecordsSettings.h"

#include "records/RecordConnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace {
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A file that names the line's server is the bench's alone to read (mode 0600), from before the
// first byte goes in: the settings file is rewritten in place of the old one, keeping its mode.
bool KeepToOwner(const QString& fileName) {
    QFile file(fileName);
    if (file.exists()) return file.setPermissions(OwnerOnly);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly);
}
} // namespace

TRecordsSettings LoadRecordsSettings(const QString& fileName) {
    TRecordsSettings settings;
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("records"));
    settings.database = file.value(QStringLiteral("database"), settings.database).toString().trimmed();
    if (settings.database.isEmpty()) settings.database = QString::fromLatin1(DefaultRecordsDatabase);
    // A password written in by hand is never shown again: the address with *** is refused as
    // any address with a password is, and saving it again leaves the password out.
    settings.server = WithoutPasswords(file.value(QStringLiteral("server")).toString().trimmed());
    settings.operatorName = file.value(QStringLiteral("operator")).toString().trimmed();
    const QString pattern = file.value(QStringLiteral("serial_pattern")).toString().trimmed();
    if (!pattern.isEmpty()) settings.serialPattern = pattern;
    return settings;
}

bool SaveRecordsSettings(const TRecordsSettings& settings, const QString& fileName) {
    const bool namesServer = !settings.server.isEmpty();
    if (namesServer && !KeepToOwner(fileName)) return false;
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("records"));
    file.setValue(QStringLiteral("database"), settings.database);
    file.setValue(QStringLiteral("server"), WithoutPasswords(settings.server));
    file.setValue(QStringLiteral("operator"), settings.operatorName);
    file.setValue(QStringLiteral("serial_pattern"), settings.serialPattern);
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError &&
           (!namesServer || QFile::setPermissions(fileName, OwnerOnly));
}

bool SerialNumberMatches(const TRecordsSettings& settings, const QString& serial) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(settings.serialPattern));
    const QString trimmed = serial.trimmed();
    return !trimmed.isEmpty() && pattern.isValid() && pattern.match(trimmed).hasMatch();
}
