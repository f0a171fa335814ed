/*
 * Passes each message to the installed callback if there is one, otherwise to a modal box over the
 * active window.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageBoxSink& Sink() {
    // Built at first use, so a sink can be set even while other static objects are still being
    // initialised.
    static MessageBoxSink sink;
    return sink;
}
} // namespace

void SetMessageBoxSink(MessageBoxSink sink) {
    Sink() = std::move(sink);
}

bool SendToMessageBoxSink(MessageKind kind, const QString& title, const QString& text) {
    if (!Sink()) return false;
    Sink()(kind, title, text);
    return true;
}

void ShowMessageBox(MessageKind kind, const QString& title, const QString& text) {
    if (SendToMessageBoxSink(kind, title, text)) return;
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    // The texts are the station's own and the component's messages: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Runs a nested event loop until dismissed, so timers and signals still fire meanwhile.
    box.exec();
}
