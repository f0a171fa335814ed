/*
 * Saves the trace log as a text file and asks where to put it. The replacement chooser sits in one
 * static shared by its setter and ChooseTraceLogFile, which looks at it on each call.
 */
#include "monitor/TraceLogFile.h"

#include "monitor/TraceLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>

namespace {
TraceLogFileChooser& Chooser() {
    static TraceLogFileChooser chooser;
    return chooser;
}
} // namespace

bool WriteTraceLogFile(const TraceLog& log, const QString& path, QString* error) {
    QSaveFile file(path);
    const std::string text = log.Text();
    // A short write counts as a failure, and commit() runs only after a full one.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        // Read before cancelWriting(), which on an open file puts its own error in place of the
        // real reason.
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void SetTraceLogFileChooser(TraceLogFileChooser chooser) {
    Chooser() = std::move(chooser);
}

QString ChooseTraceLogFile(QWidget* parent) {
    if (Chooser()) return Chooser()(parent);
    const QString suggested = QDir::current().filePath(
        QStringLiteral("trace-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Trace Log"), suggested,
                                        QStringLiteral("Text files (*.txt);;All files (*)"));
}
