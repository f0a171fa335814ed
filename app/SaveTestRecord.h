#pragma once
// File, Save Test Record...: saves the unit's run. The serial number must match the line's
// pattern (asked for when the run panel's field does not); an incomplete run asks to confirm.
// The JSON file and the CSV line are written to the remembered record folder first (asked for
// the first time, or when it has gone), whole or not at all; then the run goes into the records
// database (and on to the line's server).
#include <QString>

#include <functional>
#include <optional>

class TStationJig;

class QWidget;

enum class UnsavedRunChoice { Save, Discard, Cancel };

// What the operator is asked, one set per jig (TStationJig::Prompts). Tests put their own answers
// in place of the dialogs; an empty function brings that dialog back. Each takes the call that
// carries the answer on: a prompt may answer at once or later, once its box has been answered, and
// the jig and every other jig go on meanwhile.
struct TestRecordPrompts {
    // The serial number, starting from the run's; nullopt when the operator cancelled.
    std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> answer)> askSerialNumber;
    // The record folder, starting at start; empty when the operator cancelled.
    std::function<void(QWidget* parent, const QString& start, std::function<void(QString)> answer)> askFolder;
    // Whether to save a run whose verdict is INCOMPLETE.
    std::function<void(QWidget* parent, const QString& question, std::function<void(bool)> answer)>
        confirmIncomplete;
    // What to do with a run that has results and is not saved, before leaving it.
    std::function<void(QWidget* parent, const QString& question,
                       std::function<void(UnsavedRunChoice)> answer)>
        askUnsavedRun;
};

extern const char* const TestRecordNotSavedMessage;
extern const char* const NoRunToSaveMessage;

// Runs with true once the run is saved (or there was nothing to settle), false otherwise.
using SaveOutcome = std::function<void(bool)>;

// The whole command; done (when given) hears whether the run was saved. Success is told in the main
// window's status bar; a failure in a message box (after a failed export the folder is forgotten,
// so that the next record asks for one again).
void SaveTestRecordInteractive(TStationJig& jig, QWidget* parent, SaveOutcome done = {});

// Before the run is left (File, Exit, closing the window, another model): with an unsaved run
// that has results, asks to save, discard or cancel. done hears true when the station may go on.
void SettleUnsavedRun(TStationJig& jig, QWidget* parent, SaveOutcome done);

// Where the jig's saved run went, for the run column: "Saved LR260042 PASS to the bench; line:
// waiting" (or "stored", or "no line server"); empty when the run is not saved.
QString SavedRunLine(TStationJig& jig);
