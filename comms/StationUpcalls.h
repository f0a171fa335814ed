#pragma once
// The ways the communication stack reaches the station's windows: the serial monitor's trace
// list and link label, the beep and the operator's port messages. (The link reaches the message
// layer through comms/LinkTable.h, and the message layer the decoders through its own table.)
// The station installs an implementation in each jig (comms/LinkJig.h); tests install a
// recorder. Every default does nothing, so the stack runs with nothing installed.
#include <cstdint>

class StationUpcalls {
  public:
    virtual ~StationUpcalls() = default;

    // One trace line for every frame sent (sent true) and every frame received.
    virtual void MonitorAddTraceLine(const char* /*line*/, bool /*sent*/) {}
    virtual void MonitorSetLinkText(const char* /*text*/) {}
    virtual void Beep() {}
    // A message to the unit was given up or refused and the operator must hear it (a beep) and
    // read why (what).
    virtual void MessageLost(const char* /*what*/) {}
    // The port is held by another program: "Wrong COM Port specified. \nPlease change your COM Port."
    virtual void ShowWrongComPortMessage() {}
    // The open port's device has gone (an adapter pulled out, the far end of a pty closed) and
    // the port component has closed it; what says which device and why.
    virtual void SerialPortLost(const char* /*what*/) {}
};
