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

QString OperatorProblem(const QString& name) {
    const QString where = ControlCharacterIn(name);
    if (where.isEmpty()) return {};
    return QStringLiteral("the operator name holds a control character (%1), which no record takes")
        .arg(where);
}

QString PatternProblem(const QString& pattern) {
    const QString where = ControlCharacterIn(pattern);
    if (where.isEmpty()) return {};
    return QStringLiteral(
               "the serial pattern holds a control character (%1), which no serial number may hold")
        .arg(where);
}
} // namespace

QString ControlCharacterIn(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            return QStringLiteral("U+%1 at %2").arg(static_cast<int>(u), 4, 16, QLatin1Char('0')).arg(i + 1);
    }
    return {};
}

QString RecordsSettingsProblem(const TRecordsSettings& settings) {
    QString problem = OperatorProblem(settings.operatorName);
    if (problem.isEmpty()) problem = PatternProblem(settings.serialPattern);
    if (problem.isEmpty()) return {};
    problem[0] = problem[0].toUpper();
    return problem + QLatin1Char('.');
}

TRecordsSettings LoadRecordsSettings(const QString& fileName) {
    TRecordsSettings settings;
    QSettings file(fileName, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("records"));
    settings.database = file.value(QStringLiteral("database"), settings.database).toString().trimmed();
    if (settings.database.isEmpty()) settings.database = QString::fromLatin1(DefaultRecordsDatabase);
    // A password written in by hand is never shown again: the address with *** is refused as
    // any address with a password is, and saving it again leaves the password out.
    settings.server = WithoutPasswords(file.value(QStringLiteral("server")).toString().trimmed());
    // Refused here, where they enter the records: a NUL would make every database that the run
    // goes to refuse it, and other control characters have no place in a name or a pattern.
    const QString shown = QString::fromLatin1(RecordsSettingsFileName);
    const QString name = file.value(QStringLiteral("operator")).toString().trimmed();
    if (const QString problem = OperatorProblem(name); problem.isEmpty())
        settings.operatorName = name;
    else
        settings.problems
            << QStringLiteral("%1: %2; the logged-in user is recorded instead.").arg(shown, problem);
    const QString pattern = file.value(QStringLiteral("serial_pattern")).toString().trimmed();
    if (const QString problem = PatternProblem(pattern); pattern.isEmpty() || problem.isEmpty()) {
        if (!pattern.isEmpty()) settings.serialPattern = pattern;
    } else {
        settings.problems << QStringLiteral("%1: %2; the pattern %3 applies instead.")
                                 .arg(shown, problem, settings.serialPattern);
    }
    file.endGroup();
    file.beginGroup(QStringLiteral("policy"));
    std::map<QString, QString> rows;
    for (const QString& key : file.childKeys()) {
        // "06:00, 14:00" reads as a list in this file's syntax.
        const QVariant value = file.value(key);
        rows[key] = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(' '))
                                                             : value.toString();
    }
    QStringList problems;
    settings.policy = RetestPolicyFromRows(rows, &problems);
    for (const QString& problem : problems)
        settings.problems << QStringLiteral("%1: %2").arg(shown, problem);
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
    return !trimmed.isEmpty() && ControlCharacterIn(trimmed).isEmpty() && pattern.isValid() &&
           pattern.match(trimmed).hasMatch();
}
