/*
 * Keeps one folder path as a line of UTF-8 text in a file named relative to the working directory.
 */
#include "app/RecordFolder.h"

#include <QFile>
#include <QSaveFile>

namespace {
// A path, however deep, is far shorter; a larger file is not ours.
constexpr qint64 MaxFileSize = 4096;

QString FileName() {
    return QString::fromLatin1(RecordFolderFileName);
}
} // namespace

QString RememberedRecordFolder() {
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The one byte more tells a file of exactly 4096 bytes, still accepted, from a larger one,
    // which counts as no folder.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) return {};
    return QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool RememberRecordFolder(const QString& folder) {
    QSaveFile file(FileName());
    const QByteArray bytes = folder.toUtf8() + '\n';
    // QSaveFile replaces the old file only at commit, so a failed write leaves the earlier folder
    // remembered.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void ForgetRecordFolder() {
    QFile::remove(FileName());
}
