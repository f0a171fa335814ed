/*
 * Asks for a path and writes the trace log's text to it. The two halves do not call each other:
 * ChooseTraceLogFile hands a path to a callback, and it is for the caller to pass that path on to
 * WriteTraceLogFile.
 */
#include "monitor/TraceLogFile.h"

#include "monitor/TraceLog.h"

#include "platform/MessageBoxes.h"
#include <QDateTime>
#include <QDir>

#include <QFileDialog>
#include <QSaveFile>

namespace {
// The one chooser for the whole program, made on first use and empty until SetTraceLogFileChooser
// fills it.
TraceLogFileChooser& Chooser() {
    static TraceLogFileChooser chooser;
    return chooser;
}
} // namespace

bool WriteTraceLogFile(const TraceLog& log, const QString& path, QString* error) {
    QSaveFile file(path);
    const std::string text = log.Text();
    // The order matters: commit, which puts the new file in place, is reached only after the open
    // and a complete write.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void SetTraceLogFileChooser(TraceLogFileChooser chooser) {
    Chooser() = std::move(chooser);
}

void ChooseTraceLogFile(QWidget* parent, std::function<void(const QString& path)> chosen) {
    // With a chooser installed, chosen runs before this function returns; with the dialog it runs
    // from the dialog's result callback.
    if (Chooser()) return chosen(Chooser()(parent));
    const QString suggested = QDir::current().filePath(
        QStringLiteral("trace-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    auto* dialog = new QFileDialog(parent, QStringLiteral("Save Trace Log"), suggested,
                                   QStringLiteral("Text files (*.txt);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog(dialog, [dialog, chosen = std::move(chosen)](int result) {
        chosen(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
}
