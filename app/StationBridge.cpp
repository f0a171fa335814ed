#include "app/StationBridge.h"

#include "monitor/MON_Form.h"
#include "panels/Rxfunc_unit.h"
#include "platform/MessageBoxes.h"

#include <QApplication>

const char* const WrongComPortMessage = "Wrong COM Port specified. \nPlease change your COM Port.";

void StationBridge::MonitorAddTraceLine(const char* line) {
    ::MonitorAddTraceLine(line);
}
void StationBridge::MonitorSetLinkText(const char* text) {
    ::MonitorSetLinkText(text);
}
void StationBridge::Beep() {
    QApplication::beep();
}
void StationBridge::ShowWrongComPortMessage() {
    ShowMessageBox(MessageKind::Error, QStringLiteral("Error"), QString::fromLatin1(WrongComPortMessage));
}

void StationBridge::RxVolumeReport(const uint8_t* params) {
    ::RxVolumeReport(params);
}
void StationBridge::RxIdentityReport(const uint8_t* params) {
    ::RxIdentityReport(params);
}
void StationBridge::RxReadResult(const uint8_t* message) {
    ::RxReadResult(message);
}
void StationBridge::RxBirchKeyReport(const uint8_t* params) {
    ::RxBirchKeyReport(params);
}
void StationBridge::RxCedarKeyReport(const uint8_t* params) {
    ::RxCedarKeyReport(params);
}
void StationBridge::RxLarchKeyReport(const uint8_t* params) {
    ::RxLarchKeyReport(params);
}
void StationBridge::RxAspenKeyFrame(const uint8_t* message) {
    ::RxAspenKeyFrame(message);
}
