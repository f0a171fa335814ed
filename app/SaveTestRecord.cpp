#include "app/SaveTestRecord.h"

#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "app/RunPanel.h"
#include "app/StationJig.h"
#include "app/TestRecord.h"
#include "app/UnitCheck.h"
#include "outcome/RunSession.h"
#include "platform/MessageBoxes.h"
#include "records/StationRecords.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

const char* const TestRecordNotSavedMessage = "The test record could not be saved. Nothing has been written.";
const char* const NoRunToSaveMessage =
    "No unit is under test: connect a unit and press Start, or choose its model, before saving.";

namespace {
std::optional<QString> AskSerialNumber(TStationJig& jig, QWidget* parent, const QString& start,
                                       const QString& why) {
    if (jig.Prompts.askSerialNumber) return jig.Prompts.askSerialNumber(parent);
    bool ok = false;
    const QString serial =
        QInputDialog::getText(parent, QStringLiteral("Save Test Record"),
                              why + QStringLiteral("\nSerial number:"), QLineEdit::Normal, start, &ok);
    if (!ok) return std::nullopt;
    return serial.trimmed();
}

QString AskFolder(TStationJig& jig, QWidget* parent, const QString& start) {
    if (jig.Prompts.askFolder) return jig.Prompts.askFolder(parent, start);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Folder for Test Records"), start);
}

bool ConfirmIncomplete(TStationJig& jig, QWidget* parent, const QString& question) {
    if (jig.Prompts.confirmIncomplete) return jig.Prompts.confirmIncomplete(parent, question);
    return QMessageBox::question(parent, QStringLiteral("Save Test Record"), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

UnsavedRunChoice AskUnsavedRun(TStationJig& jig, QWidget* parent, const QString& question) {
    if (jig.Prompts.askUnsavedRun) return jig.Prompts.askUnsavedRun(parent, question);
    const auto answer = QMessageBox::question(parent, QStringLiteral("Unsaved Test Run"), question,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    return answer == QMessageBox::Save      ? UnsavedRunChoice::Save
           : answer == QMessageBox::Discard ? UnsavedRunChoice::Discard
                                            : UnsavedRunChoice::Cancel;
}

bool SerialMatches(const QString& serial) {
    return SerialNumberMatches(StationRecords().Settings(), serial);
}

void ShowStatus(TStationJig& jig, const QString& text) {
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->MF_StatusBar->showMessage(text);
}

// The serial number of the run, asked for until it matches or the operator cancels.
std::optional<QString> SerialNumberOfRun(TStationJig& jig, QWidget* parent) {
    QString serial = jig.Run.Current()->Run().serialNumber.trimmed();
    if (SerialMatches(serial)) return serial;
    const QString pattern = StationRecords().Settings().serialPattern;
    QString why = QStringLiteral("Scan or type the unit's serial number.");
    for (int tries = 0; tries < 3; ++tries) {
        const std::optional<QString> answer = AskSerialNumber(jig, parent, serial, why);
        if (!answer) return std::nullopt;
        serial = answer->trimmed();
        if (SerialMatches(serial)) {
            jig.Run.SetSerialNumber(serial);
            return serial;
        }
        why = QStringLiteral("\"%1\" is not a serial number of this line (%2).").arg(serial, pattern);
    }
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                   QString::fromLatin1(TestRecordNotSavedMessage) + QStringLiteral("\n") + why);
    return std::nullopt;
}
// What the line's retest policy says of saving run as a test of its unit, and what the run keeps
// of the unit's history; nullopt (told in a message) when the policy refuses the unit and no
// supervisor has overridden.
std::optional<TRunContext> ContextAllowedToSave(TStationJig& jig, const TRun& run) {
    TUnitCheck* check = jig.MF_Form_MainForm ? jig.MF_Form_MainForm->RunPanel->Check : nullptr;
    TUnitCheck alone;
    if (!check) check = &alone;
    const TUnitLookup found = check->ForSave(run.serialNumber, run.station);
    if (!found.answered) return TRunContext(); // the save itself says what is wrong with the file
    const TRunContext context = check->ContextFor(found);
    if (found.decision.kind != TScanDecision::Refused || !context.overrideBy.isEmpty()) return context;
    ShowMessageBox(
        MessageKind::Error, QStringLiteral("Error"),
        QStringLiteral("This run is not saved as a test of unit %1.\n%2\nA supervisor may override "
                       "the refusal (Override... in the run column); the name and the reason are kept "
                       "with the run.")
            .arg(run.serialNumber, found.decision.words));
    return std::nullopt;
}
} // namespace

bool SaveTestRecordInteractive(TStationJig& jig, QWidget* parent) {
    const TRunTracker* current = jig.Run.Current();
    if (!current) {
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"), QString::fromLatin1(NoRunToSaveMessage));
        return false;
    }
    if (!SerialNumberOfRun(jig, parent)) return false;
    std::optional<TRunTracker> finished = jig.Run.FinishedCopy();
    TRun run = finished->Run();
    if (!jig.Run.IsSaved()) {
        const std::optional<TRunContext> context = ContextAllowedToSave(jig, run);
        if (!context) return false;
        run.context = *context;
    }
    if (VerdictOf(run) == Verdict::Incomplete && !jig.Run.IsSaved()) {
        int untested = 0;
        for (const TRunStep& step : run.steps)
            untested += step.result == StepResult::Untested;
        const QString question =
            QStringLiteral(
                "%1 step(s) of this run are not tested: its verdict is INCOMPLETE.\nSave it anyway?")
                .arg(untested);
        if (!ConfirmIncomplete(jig, parent, question)) return false;
    }
    if (jig.Run.IsSaved()) run = current->Run(); // saved before: the same run, stored once

    QString folder = RememberedRecordFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = AskFolder(jig, parent, folder.isEmpty() ? QDir::currentPath() : folder);
        if (folder.isEmpty()) return false;
        RememberRecordFolder(folder);
    }

    // The files first, whole or not at all; then the database, the record the line relies on.
    const TTestRecordSaved saved = SaveTestRecord(run, folder);
    if (!saved.ok) {
        ForgetRecordFolder();
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                       QString::fromLatin1(TestRecordNotSavedMessage) + QStringLiteral("\n") + saved.error);
        return false;
    }
    QString error;
    if (!StationRecords().Store(run, &error)) {
        ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                       QStringLiteral("The record files were written (%1), but the run is not in the records "
                                      "database:\n%2")
                           .arg(QDir::toNativeSeparators(saved.jsonPath), error));
        return false;
    }
    if (!jig.Run.IsSaved()) jig.Run.Saved(*finished);
    QString status = QStringLiteral("Test record saved (%1): %2. %3")
                         .arg(QString::fromLatin1(VerdictName(VerdictOf(run))),
                              QDir::toNativeSeparators(saved.jsonPath), StationRecords().Status());
    if (!saved.notice.isEmpty()) status += QLatin1Char(' ') + saved.notice;
    ShowStatus(jig, status);
    return true;
}

bool SettleUnsavedRun(TStationJig& jig, QWidget* parent) {
    if (!jig.Run.HasUnsavedResults()) return true;
    const TRun& run = jig.Run.Current()->Run();
    const QString question =
        QStringLiteral("The run of this %1 (%2) is not saved.\nSave it before you go on?")
            .arg(run.model, QString::fromLatin1(VerdictName(VerdictOf(run))));
    switch (AskUnsavedRun(jig, parent, question)) {
    case UnsavedRunChoice::Save: return SaveTestRecordInteractive(jig, parent);
    case UnsavedRunChoice::Discard: jig.Run.Discard(); return true;
    case UnsavedRunChoice::Cancel: break;
    }
    return false;
}

QString SavedRunLine(TStationJig& jig) {
    const TRunTracker* current = jig.Run.Current();
    if (!current || !jig.Run.IsSaved()) return {};
    const TRun& run = current->Run();
    const QString line = StationRecords().Settings().server.isEmpty() ? QStringLiteral("no line server")
                         : StationRecords().Pending() > 0             ? QStringLiteral("waiting")
                                                                      : QStringLiteral("stored");
    return QStringLiteral("Saved %1 %2 to the bench; line: %3")
        .arg(run.serialNumber, QString::fromLatin1(VerdictName(VerdictOf(run))), line);
}
