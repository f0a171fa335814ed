#include "platform/MessageBoxes.h"

#include "platform/VelmarApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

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

void OpenDialog(QDialog* dialog, std::function<void(int result)> answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer = std::move(answer)](int result) {
        if (answer) RunReportingExceptions([&] { answer(result); });
    });
    dialog->open();
}

void ShowMessageBox(MessageKind kind, const QString& title, const QString& text, QWidget* parent) {
    if (SendToMessageBoxSink(kind, title, text)) return;
    auto* box = new QMessageBox(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                title, text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    // The texts are the station's own and the component's messages: never read as markup.
    box->setTextFormat(Qt::PlainText);
    if (QThread::currentThread()->loopLevel() == 0) {
        // No loop to come back to: the box is all there is to do.
        box->exec();
        delete box;
        return;
    }
    OpenDialog(box, {});
}
