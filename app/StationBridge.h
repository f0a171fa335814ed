#pragma once
// The station's side of the stack's upward calls: trace lines and the link text to the serial
// monitor, the beep and the operator's port messages.
#include "comms/StationUpcalls.h"

#include <memory>

class PortReconnect;

class StationBridge : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool sent) override;
    void MonitorSetLinkText(const char* text) override;
    void Beep() override;
    // The beep of a full link reset, and what in the main window's status bar until Clear.
    void MessageLost(const char* what) override;
    void ShowWrongComPortMessage() override;
    StationBridge();
    ~StationBridge() override;
    // One message box and the main window's status text and link text: the port has been
    // closed; the station opens it again by itself as soon as the device is back.
    void SerialPortLost(const char* what) override;
    // Whether the station is trying to open a lost port again.
    bool Reconnecting() const;

  private:
    // Made at the first loss, when the application object surely exists.
    std::unique_ptr<PortReconnect> reconnect;
};

extern const char* const WrongComPortMessage;
// Shown when the open port vanished, with the component's description on the line before it.
extern const char* const SerialPortLostMessage;
// The serial monitor's link text while the lost port is being opened again.
extern const char* const PortLostLinkText;
