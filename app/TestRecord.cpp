/*
 * Writes a run as a JSON file of its own and as one more line in the folder's CSV file. The JSON
 * name is settled first because the CSV line carries it, then the CSV file is chosen and its new
 * contents are built in memory. Only after that is anything written, JSON before CSV, so an
 * unusable folder or CSV file is reported with nothing changed on disk.
 */
#include "app/TestRecord.h"

#include "records/RunRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {
constexpr int MaxSerialInFileName = 64;
// Folders with this many CSV files of earlier layouts are not searched further.
constexpr int MaxCsvFiles = 100;

// QSaveFile collects the bytes in a temporary file and puts it in place of the target at commit,
// so a failed write leaves the earlier file as it was. On failure the error text is filled in and
// false returned.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    file.cancelWriting();
    return false;
}

QString CsvFileName(int n) {
    if (n == 1) return QString::fromLatin1(TestRecordCsvFileName);
    QString name = QString::fromLatin1(TestRecordCsvFileName);
    // The number goes in front of the last four characters, so the base name must end in a dot and
    // a three-letter extension.
    return name.insert(name.size() - 4, QStringLiteral("-%1").arg(n));
}

// The CSV file that takes this layout's lines, with what it holds now (empty for a new file).
struct TCsvTarget {
    QString path;
    QByteArray contents;
    QString notice;
    QString error;
};

// Tries the numbered names in order and stops at the first that is missing, empty or starts with
// the current header. If the first two files have other headers and the third is missing, the
// third is taken and the notice names it. A file that can't be read ends the search with an error
// instead of being passed over.
TCsvTarget CsvTarget(const QDir& dir) {
    TCsvTarget target;
    const QByteArray header = RunCsvHeader();
    for (int n = 1; n <= MaxCsvFiles; ++n) {
        target.path = dir.filePath(CsvFileName(n));
        target.contents.clear();
        if (!QFileInfo::exists(target.path)) {
            if (n > 1)
                target.notice =
                    QStringLiteral("%1 holds test records of an earlier layout and is kept as it is: "
                                   "the records go on in %2.")
                        .arg(CsvFileName(1), CsvFileName(n));
            return target;
        }
        QFile existing(target.path);
        if (!existing.open(QIODevice::ReadOnly)) {
            target.error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target.path), existing.errorString());
            return target;
        }
        target.contents = existing.readAll();
        if (target.contents.isEmpty() || target.contents.startsWith(header)) return target;
    }
    target.error = QStringLiteral("%1 holds %2 CSV files of earlier layouts: move them away.")
                       .arg(QDir::toNativeSeparators(dir.path()))
                       .arg(MaxCsvFiles);
    return target;
}
} // namespace

QByteArray TestRecordJson(const TRun& run) {
    return QJsonDocument(RunJsonObject(run)).toJson(QJsonDocument::Indented);
}

QString TestRecordFileName(const TRun& run) {
    QString serial;
    // The serial is cut to length first, then every character but ASCII letters, digits, hyphen
    // and underscore becomes an underscore, so no path separator gets into the name: "LR 26/7"
    // gives "LR_26_7".
    for (QChar c : run.serialNumber.left(MaxSerialInFileName)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_');
        serial += plain ? c : QLatin1Char('_');
    }
    if (serial.isEmpty()) serial = QStringLiteral("unit");
    const QDateTime when = run.ended.isValid() ? run.ended : QDateTime::currentDateTime();
    return QStringLiteral("%1-%2.json").arg(serial, when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

TTestRecordSaved SaveTestRecord(const TRun& run, const QString& folder) {
    TTestRecordSaved saved;
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        saved.error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(folder));
        return saved;
    }

    // Never over an earlier record: a second record of the same unit in the same second gets
    // its own name.
    const QString base = TestRecordFileName(run);
    QString name = base;
    // Counting starts at 2 and replaces the five characters of ".json": when X.json exists,
    // X-2.json is tried, then X-3.json.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = base.chopped(5) + QStringLiteral("-%1.json").arg(n);

    TCsvTarget csv = CsvTarget(dir);
    if (!csv.error.isEmpty()) {
        saved.error = csv.error;
        return saved;
    }
    // A last line without its line break is closed first, or the new record would run on from it.
    if (!csv.contents.isEmpty() && !csv.contents.endsWith('\n')) csv.contents += "\r\n";
    if (csv.contents.isEmpty()) csv.contents = RunCsvHeader();
    csv.contents += RunCsvLine(run, name);

    const QString jsonPath = dir.filePath(name);
    if (!WriteWhole(jsonPath, TestRecordJson(run), &saved.error)) return saved;
    // The JSON file is already in place here; it is removed when the CSV write fails, so that no
    // record stays without its CSV line.
    if (!WriteWhole(csv.path, csv.contents, &saved.error)) {
        QFile::remove(jsonPath);
        return saved;
    }
    saved.ok = true;
    saved.jsonPath = jsonPath;
    saved.csvPath = csv.path;
    saved.notice = csv.notice;
    return saved;
}
