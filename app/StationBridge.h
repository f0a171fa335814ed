#pragma once
// One jig's side of the stack's upward calls: trace lines and the link text to its serial
// monitor and main window, the beep and the operator's port messages.
#include "comms/StationUpcalls.h"
#include "platform/StandingMessageBox.h"

#include <memory>

class PortReconnect;
class TStationJig;

class StationBridge : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool sent) override;
    void MonitorSetLinkText(const char* text) override;
    void Beep() override;
    // The beep of a full link reset, and what in the main window's status bar until Clear.
    void MessageLost(const char* what) override;
    void ShowWrongComPortMessage() override;
    explicit StationBridge(TStationJig& owner);
    ~StationBridge() override;
    // The main window's status text, the monitor's link text and one box that stays up without
    // stopping the station: the port has been closed; the station opens it again by itself as
    // soon as the device is back. The box goes when the port is open again or the operator
    // stops; another loss while it is up changes its text.
    void SerialPortLost(const char* what) override;
    // Whether the station is trying to open a lost port again.
    bool Reconnecting() const;
    int ReconnectAttempts() const;
    const StandingMessageBox& LostPortBox() const { return lostPortBox; }

  private:
    TStationJig& jig;
    // Made at the first loss, when the application object surely exists.
    std::unique_ptr<PortReconnect> reconnect;
    StandingMessageBox lostPortBox;
};

extern const char* const WrongComPortMessage;
// The status text once a lost port is open again.
extern const char* const PortBackStatusText;
// The serial monitor's link text while the lost port is being opened again.
extern const char* const PortLostLinkText;
