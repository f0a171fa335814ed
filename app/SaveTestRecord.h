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
// in place of the dialogs; an empty function brings that dialog back.
struct TestRecordPrompts {
    // The serial number, starting from the run's; nullopt when the operator cancelled.
    std::function<std::optional<QString>(QWidget* parent)> askSerialNumber;
    // The record folder, starting at start; empty when the operator cancelled.
    std::function<QString(QWidget* parent, const QString& start)> askFolder;
    // Whether to save a run whose verdict is INCOMPLETE.
    std::function<bool(QWidget* parent, const QString& question)> confirmIncomplete;
    // What to do with a run that has results and is not saved, before leaving it.
    std::function<UnsavedRunChoice(QWidget* parent, const QString& question)> askUnsavedRun;
};

extern const char* const TestRecordNotSavedMessage;
extern const char* const NoRunToSaveMessage;

// The whole command; true when the run was saved. Success is told in the main window's status
// bar; a failure in a message box (after a failed export the folder is forgotten, so that the
// next record asks for one again).
bool SaveTestRecordInteractive(TStationJig& jig, QWidget* parent);

// Before the run is left (File, Exit, closing the window, another model): with an unsaved run
// that has results, asks to save, discard or cancel. True when the station may go on.
bool SettleUnsavedRun(TStationJig& jig, QWidget* parent);

// Where the jig's saved run went, for the run column: "Saved LR260042 PASS to the bench; line:
// waiting" (or "stored", or "no line server"); empty when the run is not saved.
QString SavedRunLine(TStationJig& jig);
