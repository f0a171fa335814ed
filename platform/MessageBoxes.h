#pragma once
// Every message box of the station goes through here: a modal box with one OK button. Tests
// put a recorder in place of the box.
#include <QString>

#include <functional>

enum class MessageKind { Plain, Error };

void ShowMessageBox(MessageKind kind, const QString& title, const QString& text);

using MessageBoxSink = std::function<void(MessageKind kind, const QString& title, const QString& text)>;
// Replaces the modal box with sink; an empty sink brings the box back.
void SetMessageBoxSink(MessageBoxSink sink);
// Hands a box to the installed sink instead of showing it; false when there is none.
bool SendToMessageBoxSink(MessageKind kind, const QString& title, const QString& text);
