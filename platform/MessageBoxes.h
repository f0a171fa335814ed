#pragma once
// Every message box of the station goes through here: a box with one OK button over the window it
// is about. Tests put a recorder in place of the box.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

enum class MessageKind { Plain, Error };

// With the message loop running, the box blocks its own window only (parent, else the active
// window) and the call returns at once: every other jig's window and link go on. Before the loop
// runs or after it has ended (start-up, shutdown) the call waits until OK is pressed.
void ShowMessageBox(MessageKind kind, const QString& title, const QString& text, QWidget* parent = nullptr);

// Opens dialog over its parent window without a message loop of its own, and runs answer with
// its result once it is closed; the dialog is deleted after that. Two jigs' dialogs open at once
// are answered in any order.
void OpenDialog(QDialog* dialog, std::function<void(int result)> answer);

using MessageBoxSink = std::function<void(MessageKind kind, const QString& title, const QString& text)>;
// Replaces the box with sink; an empty sink brings the box back.
void SetMessageBoxSink(MessageBoxSink sink);
// Hands a box to the installed sink instead of showing it; false when there is none.
bool SendToMessageBoxSink(MessageKind kind, const QString& title, const QString& text);
