/*
 * Carries the stack's upward calls to one jig's windows and keeps the operator informed while a
 * lost port is being opened again. Trace lines go to the monitor, link text to both monitor and
 * main window. Each window pointer is tested at the call, since the jig clears them before it
 * deletes its windows. A port loss starts the reconnect object, whose callbacks later take down
 * the message box.
 */
#include "app/StationBridge.h"

#include "app/PortReconnect.h"

#include "app/MainForm.h"
#include "app/StationJig.h"
#include "monitor/MON_Form.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

const char* const WrongComPortMessage = "Wrong COM Port specified. \nPlease change your COM Port.";
const char* const PortBackStatusText = "The serial port is open again; the link has been reset.";
const char* const PortLostLinkText = "Port Lost - Reopening";

StationBridge::StationBridge(TStationJig& owner) : jig(owner) {}
// Defined here because destroying the unique_ptr needs the full PortReconnect type, which the
// header only declares.
StationBridge::~StationBridge() = default;

bool StationBridge::Reconnecting() const {
    return reconnect && reconnect->Trying();
}

int StationBridge::ReconnectAttempts() const {
    return reconnect ? reconnect->Attempts() : 0;
}

void StationBridge::MonitorAddTraceLine(const char* line, bool sent) {
    if (jig.MON_Form_Monitor)
        jig.MON_Form_Monitor->MonitorAddTraceLine(line,
                                                  sent ? TraceDirection::Sent : TraceDirection::Received);
}
void StationBridge::MonitorSetLinkText(const char* text) {
    if (jig.MON_Form_Monitor) jig.MON_Form_Monitor->MonitorSetLinkText(QString::fromLatin1(text));
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->ShowLinkState(QString::fromLatin1(text));
}
void StationBridge::Beep() {
    QApplication::beep();
}
void StationBridge::MessageLost(const char* what) {
    Beep();
    if (jig.MF_Form_MainForm) jig.MF_Form_MainForm->MF_Label_Notice->setText(QString::fromUtf8(what));
}
void StationBridge::ShowWrongComPortMessage() {
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"), QString::fromLatin1(WrongComPortMessage),
                   jig.MF_Form_MainForm);
}

void StationBridge::SerialPortLost(const char* what) {
    const QString text = QString::fromUtf8(what);
    // The status bar gets only the text up to the first line break; the box below shows all of it.
    if (jig.MF_Form_MainForm)
        jig.MF_Form_MainForm->MF_StatusBar->showMessage(text.section(QLatin1Char('\n'), 0, 0));
    MonitorSetLinkText(PortLostLinkText); // the monitor and the status bar's link field
    // Made once and kept for later losses. Both callbacks are set before Begin, so no outcome can
    // come before there is someone to hear it.
    if (!reconnect) {
        reconnect = std::make_unique<PortReconnect>(jig);
        reconnect->OnReconnected = [this] {
            lostPortBox.Dismiss();
            if (jig.MF_Form_MainForm)
                jig.MF_Form_MainForm->MF_StatusBar->showMessage(QString::fromLatin1(PortBackStatusText));
        };
        // Stopped by the operator: what the box promised no longer holds.
        reconnect->OnStopped = [this] { lostPortBox.Dismiss(); };
    }
    reconnect->Begin();
    lostPortBox.Show(MessageKind::Error, QStringLiteral("Error"), text, jig.MF_Form_MainForm);
}
