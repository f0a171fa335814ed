#pragma once
// The station's side of the stack's upward calls: trace lines and the link text to the serial
// monitor, the beep, the operator's port messages and the decoders of the test panels.
#include "comms/StationUpcalls.h"

class StationBridge : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool sent) override;
    void MonitorSetLinkText(const char* text) override;
    void Beep() override;
    void ShowWrongComPortMessage() override;
    // One message box and the main window's status text: the port has been closed and the
    // operator must reconnect the unit and press Start.
    void SerialPortLost(const char* what) override;

    void RxVolumeReport(const uint8_t* params) override;
    void RxIdentityReport(const uint8_t* params) override;
    void RxReadResult(const uint8_t* message) override;
    void RxBirchKeyReport(const uint8_t* params) override;
    void RxCedarKeyReport(const uint8_t* params) override;
    void RxLarchKeyReport(const uint8_t* params) override;
    void RxAspenKeyFrame(const uint8_t* message) override;
};

extern const char* const WrongComPortMessage;
// Shown when the open port vanished, with the component's description on the line before it.
extern const char* const SerialPortLostMessage;
