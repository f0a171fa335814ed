#include "app/SaveTestRecord.h"

#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "app/TestRecord.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStatusBar>

const char* const TestRecordNotSavedMessage = "The test record could not be saved. Nothing has been written.";

namespace {
TestRecordPrompts& Prompts() {
    static TestRecordPrompts prompts;
    return prompts;
}

std::optional<QString> AskSerialNumber(QWidget* parent) {
    if (Prompts().askSerialNumber) return Prompts().askSerialNumber(parent);
    bool ok = false;
    const QString serial = QInputDialog::getText(
        parent, QStringLiteral("Save Test Record"),
        QStringLiteral("Serial number of the unit (may stay empty):"), QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return serial.trimmed();
}

QString AskFolder(QWidget* parent, const QString& start) {
    if (Prompts().askFolder) return Prompts().askFolder(parent, start);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Folder for Test Records"), start);
}
} // namespace

void SetTestRecordPrompts(TestRecordPrompts prompts) {
    Prompts() = std::move(prompts);
}

void SaveTestRecordInteractive(QWidget* parent) {
    const std::optional<QString> serial = AskSerialNumber(parent);
    if (!serial) return;

    QString folder = RememberedRecordFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = AskFolder(parent, folder.isEmpty() ? QDir::currentPath() : folder);
        if (folder.isEmpty()) return;
        RememberRecordFolder(folder);
    }

    const TTestRecordSaved saved =
        SaveTestRecord(BuildTestRecord(*serial, QDateTime::currentDateTime()), folder);
    if (!saved.ok) {
        ForgetRecordFolder();
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                       QString::fromLatin1(TestRecordNotSavedMessage) + QStringLiteral("\n") + saved.error);
        return;
    }
    if (MF_Form_MainForm)
        MF_Form_MainForm->MF_StatusBar->showMessage(
            QStringLiteral("Test record saved: %1").arg(QDir::toNativeSeparators(saved.jsonPath)));
}
