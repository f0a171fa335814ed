/*
 * Keeps one message up, either as a window or as text held for the sink. Show picks the route when
 * nothing is up, and later calls follow it until the message is taken down.
 */
#include "platform/StandingMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

StandingMessageBox::~StandingMessageBox() {
    // Usually gone already with the window it stood over.
    if (box && QCoreApplication::instance()) delete box.data();
}

void StandingMessageBox::Show(MessageKind kind, const QString& title, const QString& text, QWidget* parent) {
    // The sink is offered a message only when nothing is up, so a changed text is not sent again.
    if (!sentToSink && !box && SendToMessageBoxSink(kind, title, text)) {
        sentToSink = true;
        ++opened;
    }
    if (sentToSink) {
        sinkText = text;
        return;
    }
    if (!box) {
        box = new QMessageBox(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title,
                              QString(), QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        // The texts carry device names and the system's messages: never read as markup.
        box->setTextFormat(Qt::PlainText);
        ++opened;
    }
    box->setWindowTitle(title);
    box->setText(text);
    box->show();
    box->raise();
}

void StandingMessageBox::Dismiss() {
    if (box) box->close();
    // A box that deletes itself on close goes only later, from the event loop; clearing the
    // pointer now lets a Show right after this open a new one.
    box = nullptr;
    sentToSink = false;
    sinkText.clear();
}

bool StandingMessageBox::Shown() const {
    return sentToSink || (box && box->isVisible());
}

QString StandingMessageBox::Text() const {
    if (sentToSink) return sinkText;
    return box ? box->text() : QString();
}
