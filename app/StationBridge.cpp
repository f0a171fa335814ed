#include "app/StationBridge.h"

#include "app/PortReconnect.h"

#include "app/MainForm.h"
#include "monitor/MON_Form.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

const char* const WrongComPortMessage = "Wrong COM Port specified. \nPlease change your COM Port.";
const char* const SerialPortLostMessage =
    "The serial port has been closed. \nCheck the cable to the unit: the station opens the port again "
    "and resets the link as soon as it is back.";
const char* const PortLostLinkText = "Port Lost - Reopening";

StationBridge::StationBridge() = default;
StationBridge::~StationBridge() = default;

bool StationBridge::Reconnecting() const {
    return reconnect && reconnect->Trying();
}

void StationBridge::MonitorAddTraceLine(const char* line, bool sent) {
    ::MonitorAddTraceLine(line, sent ? TraceDirection::Sent : TraceDirection::Received);
}
void StationBridge::MonitorSetLinkText(const char* text) {
    ::MonitorSetLinkText(text);
}
void StationBridge::Beep() {
    QApplication::beep();
}
void StationBridge::MessageLost(const char* what) {
    Beep();
    if (MF_Form_MainForm) MF_Form_MainForm->MF_Label_Notice->setText(QString::fromUtf8(what));
}
void StationBridge::ShowWrongComPortMessage() {
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"), QString::fromLatin1(WrongComPortMessage));
}

void StationBridge::SerialPortLost(const char* what) {
    const QString status = QString::fromUtf8(what);
    if (MF_Form_MainForm) MF_Form_MainForm->MF_StatusBar->showMessage(status);
    ::MonitorSetLinkText(PortLostLinkText);
    if (!reconnect) {
        reconnect = std::make_unique<PortReconnect>();
        reconnect->OnReconnected = [] {
            if (MF_Form_MainForm)
                MF_Form_MainForm->MF_StatusBar->showMessage(
                    QStringLiteral("The serial port is open again; the link has been reset."));
        };
    }
    // The attempts start before the box, whose own loop keeps them going while it is open.
    reconnect->Begin();
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"),
                   status + QStringLiteral("\n") + QString::fromLatin1(SerialPortLostMessage));
}
