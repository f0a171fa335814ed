#pragma once
// File, Save Test Record...: asks for the unit's serial number, uses the remembered record
// folder (asking for one the first time, or when it has gone), and writes the record there.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What the operator is asked. Tests put their own answers in place of the dialogs; an empty
// function brings that dialog back.
struct TestRecordPrompts {
    // The serial number, possibly empty; nullopt when the operator cancelled.
    std::function<std::optional<QString>(QWidget* parent)> askSerialNumber;
    // The record folder, starting at start; empty when the operator cancelled.
    std::function<QString(QWidget* parent, const QString& start)> askFolder;
};
void SetTestRecordPrompts(TestRecordPrompts prompts);

extern const char* const TestRecordNotSavedMessage;

// The whole command. Success is told in the main window's status bar; a failure in a message
// box, after which the folder is forgotten so that the next record asks for one again.
void SaveTestRecordInteractive(QWidget* parent);
