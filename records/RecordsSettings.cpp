/*
 * Reads and writes the records group of an INI file and checks serial numbers against its pattern.
 * Loaded values are trimmed, and an empty database or serial_pattern falls back to its default, so
 * these two are never empty after a load. An empty server or operator is kept, as it has a meaning
 * of its own.
 */
#include "records/RecordsSettings.h"

#include <QRegularExpression>
#include <QSettings>

TRecordsSettings LoadRecordsSettings(const QString& fileName) {
    TRecordsSettings settings;
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("records"));
    settings.database = file.value(QStringLiteral("database"), settings.database).toString().trimmed();
    if (settings.database.isEmpty()) settings.database = QString::fromLatin1(DefaultRecordsDatabase);
    settings.server = file.value(QStringLiteral("server")).toString().trimmed();
    settings.operatorName = file.value(QStringLiteral("operator")).toString().trimmed();
    const QString pattern = file.value(QStringLiteral("serial_pattern")).toString().trimmed();
    if (!pattern.isEmpty()) settings.serialPattern = pattern;
    return settings;
}

bool SaveRecordsSettings(const TRecordsSettings& settings, const QString& fileName) {
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("records"));
    file.setValue(QStringLiteral("database"), settings.database);
    file.setValue(QStringLiteral("server"), settings.server);
    file.setValue(QStringLiteral("operator"), settings.operatorName);
    file.setValue(QStringLiteral("serial_pattern"), settings.serialPattern);
    file.endGroup();
    // QSettings may put off writing; sync() does it now, so that status() can report a failed
    // write.
    file.sync();
    return file.status() == QSettings::NoError;
}

bool SerialNumberMatches(const TRecordsSettings& settings, const QString& serial) {
    // Without anchoring, AB12! would pass the default pattern because the AB12 inside it matches.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(settings.serialPattern));
    const QString trimmed = serial.trimmed();
    return !trimmed.isEmpty() && pattern.isValid() && pattern.match(trimmed).hasMatch();
}
