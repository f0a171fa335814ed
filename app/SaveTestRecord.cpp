/*
 * Takes a run from the operator's Save to the record files and the records database, asking on the
 * way for what is missing. Control passes through callbacks in a fixed order: serial number,
 * retest policy, the question about untested steps, folder, then the writing. A shared SaveFlow
 * carries the state from one to the next, because the run can change or go while a box is open.
 * The session is marked saved only after both the files and the database have succeeded. The jig's
 * Prompts, where set, answer the questions in place of the dialogs.
 */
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

#include <memory>

const char* const TestRecordNotSavedMessage = "The test record could not be saved. Nothing has been written.";
const char* const NoRunToSaveMessage =
    "No unit is under test: connect a unit and press Start, or choose its model, before saving.";

namespace {
using SerialAnswer = std::function<void(std::optional<QString>)>;

// A prompt set in the jig is given neither start nor why. The answer nullopt means cancelled,
// which differs from an empty string: that one was entered and is still tested against the line's
// pattern.
void AskSerialNumber(TStationJig& jig, QWidget* parent, const QString& start, const QString& why,
                     SerialAnswer answer) {
    if (jig.Prompts.askSerialNumber) return jig.Prompts.askSerialNumber(parent, std::move(answer));
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Save Test Record"));
    dialog->setLabelText(why + QStringLiteral("\nSerial number:"));
    dialog->setTextValue(start);
    OpenDialog(dialog, [dialog, answer = std::move(answer)](int result) {
        if (result != QDialog::Accepted) return answer(std::nullopt);
        answer(dialog->textValue().trimmed());
    });
}

// An empty path is the answer for a cancelled choice, so callers need no separate flag.
void AskFolder(TStationJig& jig, QWidget* parent, const QString& start, std::function<void(QString)> answer) {
    if (jig.Prompts.askFolder) return jig.Prompts.askFolder(parent, start, std::move(answer));
    auto* dialog = new QFileDialog(parent, QStringLiteral("Folder for Test Records"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    OpenDialog(dialog, [dialog, answer = std::move(answer)](int result) {
        answer(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
}

// A question with standard buttons; answer hears the button pressed (Escape: the escape button).
void AskQuestion(QWidget* parent, const QString& title, const QString& question,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preset,
                 std::function<void(QMessageBox::StandardButton)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, title, question, buttons, parent);
    box->setDefaultButton(preset);
    OpenDialog(box,
               [box, answer = std::move(answer)](int) { answer(box->standardButton(box->clickedButton())); });
}

void ConfirmIncomplete(TStationJig& jig, QWidget* parent, const QString& question,
                       std::function<void(bool)> answer) {
    if (jig.Prompts.confirmIncomplete)
        return jig.Prompts.confirmIncomplete(parent, question, std::move(answer));
    // No is the preset button, so Enter alone does not save an incomplete run, and any answer
    // other than Yes counts as No.
    AskQuestion(parent, QStringLiteral("Save Test Record"), question, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No, [answer = std::move(answer)](QMessageBox::StandardButton button) {
                    answer(button == QMessageBox::Yes);
                });
}

void AskUnsavedRun(TStationJig& jig, QWidget* parent, const QString& question,
                   std::function<void(UnsavedRunChoice)> answer) {
    if (jig.Prompts.askUnsavedRun) return jig.Prompts.askUnsavedRun(parent, question, std::move(answer));
    AskQuestion(parent, QStringLiteral("Unsaved Test Run"), question,
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                [answer = std::move(answer)](QMessageBox::StandardButton button) {
                    // Whatever is neither Save nor Discard becomes Cancel, so leaving the box with
                    // Escape keeps the run.
                    answer(button == QMessageBox::Save      ? UnsavedRunChoice::Save
                           : button == QMessageBox::Discard ? UnsavedRunChoice::Discard
                                                            : UnsavedRunChoice::Cancel);
                });
}

bool SerialMatches(const QString& serial) {
    return SerialNumberMatches(StationRecords().Settings(), serial);
}

void ShowStatus(TStationJig& jig, const QString& text) {
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->MF_StatusBar->showMessage(text);
}

void ShowError(TStationJig& jig, const QString& text) {
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"), text, jig.MF_Form_MainForm);
}

// The serial number of the run, asked for until it matches (three tries) or the operator cancels.
void AskSerialNumberOfRun(TStationJig& jig, QWidget* parent, QString serial, QString why, int tries,
                          SerialAnswer done) {
    // The first call has tries 0, and each answer that does not match calls again with one more.
    // Answers refused at 0, 1 and 2 lead to a call with 3, which asks nothing, shows the reason
    // for the last refusal and ends as if cancelled.
    if (tries == 3) {
        ShowError(jig, QString::fromLatin1(TestRecordNotSavedMessage) + QStringLiteral("\n") + why);
        return done(std::nullopt);
    }
    AskSerialNumber(jig, parent, serial, why,
                    [&jig, parent, tries, done = std::move(done)](std::optional<QString> answer) mutable {
                        if (!answer) return done(std::nullopt);
                        const QString serial = answer->trimmed();
                        if (SerialMatches(serial)) {
                            // The number goes into the session before done is called, because
                            // SaveWithSerialNumber copies the run from there. The session is
                            // tested again since the run may have been discarded while the box was
                            // open.
                            if (jig.Run.Current()) jig.Run.SetSerialNumber(serial);
                            return done(serial);
                        }
                        const QString why = QStringLiteral("\"%1\" is not a serial number of this line (%2).")
                                                .arg(serial, StationRecords().Settings().serialPattern);
                        AskSerialNumberOfRun(jig, parent, serial, why, tries + 1, std::move(done));
                    });
}

// Needs a current run, which SaveTestRecordInteractive has checked. A serial number that already
// matches, a scanned one for instance, is taken without a question.
void SerialNumberOfRun(TStationJig& jig, QWidget* parent, SerialAnswer done) {
    const QString serial = jig.Run.Current()->Run().serialNumber.trimmed();
    if (SerialMatches(serial)) return done(serial);
    AskSerialNumberOfRun(jig, parent, serial, QStringLiteral("Scan or type the unit's serial number."), 0,
                         std::move(done));
}

// What the line's retest policy says of saving run as a test of its unit, and what the run keeps
// of the unit's history; nullopt (told in a message) when the policy refuses the unit and no
// supervisor has overridden.
std::optional<TRunContext> ContextAllowedToSave(TStationJig& jig, const TRun& run) {
    // The panel's own check is preferred because an override given in the run column is kept
    // there. Without a main window a local check stands in; it is declared outside the if so that
    // the pointer stays valid to the end of the function.
    TUnitCheck* check = jig.MF_Form_MainForm ? jig.MF_Form_MainForm->RunPanel->Check : nullptr;
    TUnitCheck alone;
    if (!check) check = &alone;
    const TUnitLookup found = check->ForSave(run.serialNumber, run.station);
    if (!found.answered) return TRunContext(); // the save itself says what is wrong with the file
    const TRunContext context = check->ContextFor(found);
    // Only a refusal without an override stops the save; any other decision passes, and its
    // context goes with the run.
    if (found.decision.kind != TScanDecision::Refused || !context.overrideBy.isEmpty()) return context;
    ShowError(jig,
              QStringLiteral("This run is not saved as a test of unit %1.\n%2\nA supervisor may override "
                             "the refusal (Override... in the run column); the name and the reason are "
                             "kept with the run.")
                  .arg(run.serialNumber, found.decision.words));
    return std::nullopt;
}

// One save under way, from the serial number to the databases: each answer carries it on.
struct SaveFlow {
    // The jig is held by reference and must outlive any box still open. The run is a copy, so work
    // done on the unit while a later question is open does not alter what is being written.
    TStationJig& jig;
    QWidget* parent;
    SaveOutcome done;
    std::optional<TRunTracker> finished;
    TRun run;

    // A caller may pass no outcome callback, so it is tested before the call.
    void End(bool saved) {
        if (done) done(saved);
    }
};
using Flow = std::shared_ptr<SaveFlow>;

void WriteRecord(const Flow& flow, const QString& folder) {
    TStationJig& jig = flow->jig;
    const TRun& run = flow->run;
    // The files first, whole or not at all; then the database, the record the line relies on.
    const TTestRecordSaved saved = SaveTestRecord(run, folder);
    if (!saved.ok) {
        // A folder that failed is forgotten, so that the next save asks for one rather than trying
        // the same place again.
        ForgetRecordFolder();
        ShowError(jig, QString::fromLatin1(TestRecordNotSavedMessage) + QStringLiteral("\n") + saved.error);
        return flow->End(false);
    }
    QString error;
    // When this fails the files stay on disk and the session stays unsaved, so the operator can
    // press Save again.
    if (!StationRecords().Store(run, &error)) {
        ShowError(jig, QStringLiteral("The record files were written (%1), but the run is not in the records "
                                      "database:\n%2")
                           .arg(QDir::toNativeSeparators(saved.jsonPath), error));
        return flow->End(false);
    }
    // The session may have changed during the questions: a run already marked saved is not
    // replaced, and a discarded one is not brought back.
    if (!jig.Run.IsSaved() && jig.Run.Current()) jig.Run.Saved(*flow->finished);
    QString status = QStringLiteral("Test record saved (%1): %2. %3")
                         .arg(QString::fromLatin1(VerdictName(VerdictOf(run))),
                              QDir::toNativeSeparators(saved.jsonPath), StationRecords().Status());
    if (!saved.notice.isEmpty()) status += QLatin1Char(' ') + saved.notice;
    ShowStatus(jig, status);
    flow->End(true);
}

void ChooseFolderAndWrite(const Flow& flow) {
    TStationJig& jig = flow->jig;
    // A saved run is written again as the session holds it, not from the copy just finished, whose
    // finishing time would be later.
    if (jig.Run.IsSaved() && jig.Run.Current()) flow->run = jig.Run.Current()->Run(); // the same run, once
    const QString folder = RememberedRecordFolder();
    // A remembered folder is used without asking only while it still exists; otherwise the dialog
    // opens at its path, or at the working directory when none is remembered.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return WriteRecord(flow, folder);
    AskFolder(jig, flow->parent, folder.isEmpty() ? QDir::currentPath() : folder,
              [flow](const QString& chosen) {
                  if (chosen.isEmpty()) return flow->End(false);
                  RememberRecordFolder(chosen);
                  WriteRecord(flow, chosen);
              });
}

void SaveWithSerialNumber(const Flow& flow) {
    TStationJig& jig = flow->jig;
    if (!jig.Run.Current()) return flow->End(false); // the run went while the box was up
    // Finishing comes after the serial number is settled, so the copy includes it.
    flow->finished = jig.Run.FinishedCopy();
    flow->run = flow->finished->Run();
    // A run already saved skips the retest policy and the question about untested steps.
    if (jig.Run.IsSaved()) return ChooseFolderAndWrite(flow);
    const std::optional<TRunContext> context = ContextAllowedToSave(jig, flow->run);
    if (!context) return flow->End(false);
    flow->run.context = *context;
    if (VerdictOf(flow->run) != Verdict::Incomplete) return ChooseFolderAndWrite(flow);
    // Each comparison adds 1 or 0: with 12 steps of which 3 are untested, the question says 3.
    int untested = 0;
    for (const TRunStep& step : flow->run.steps)
        untested += step.result == StepResult::Untested;
    const QString question =
        QStringLiteral("%1 step(s) of this run are not tested: its verdict is INCOMPLETE.\nSave it anyway?")
            .arg(untested);
    ConfirmIncomplete(jig, flow->parent, question, [flow](bool yes) {
        if (!yes) return flow->End(false);
        ChooseFolderAndWrite(flow);
    });
}
} // namespace

// The outcome is reported through done, at once if there is no run, otherwise when the last
// question is answered and the writing has ended.
void SaveTestRecordInteractive(TStationJig& jig, QWidget* parent, SaveOutcome done) {
    if (!jig.Run.Current()) {
        ShowError(jig, QString::fromLatin1(NoRunToSaveMessage));
        if (done) done(false);
        return;
    }
    auto flow = std::make_shared<SaveFlow>(SaveFlow{jig, parent, std::move(done), std::nullopt, TRun()});
    SerialNumberOfRun(jig, parent, [flow](const std::optional<QString>& serial) {
        if (!serial) return flow->End(false);
        SaveWithSerialNumber(flow);
    });
}

// The answer true means the caller may go on: nothing was unsaved, the save succeeded, or the run
// was discarded. Cancelling, or a save that fails, gives false. The callback must be set, as it is
// called here without a test.
void SettleUnsavedRun(TStationJig& jig, QWidget* parent, SaveOutcome done) {
    if (!jig.Run.HasUnsavedResults()) return done(true);
    const TRun& run = jig.Run.Current()->Run();
    const QString question =
        QStringLiteral("The run of this %1 (%2) is not saved.\nSave it before you go on?")
            .arg(run.model, QString::fromLatin1(VerdictName(VerdictOf(run))));
    AskUnsavedRun(jig, parent, question, [&jig, parent, done = std::move(done)](UnsavedRunChoice choice) {
        switch (choice) {
        case UnsavedRunChoice::Save: return SaveTestRecordInteractive(jig, parent, done);
        case UnsavedRunChoice::Discard: jig.Run.Discard(); return done(true);
        case UnsavedRunChoice::Cancel: break;
        }
        done(false);
    });
}

// Gives an empty string unless the current run is saved. A missing server is tested first, so with
// 2 records pending and no server the line reads "no line server", not "waiting".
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
