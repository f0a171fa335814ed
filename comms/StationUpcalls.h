#pragma once
// The only ways the communication stack reaches upward: the serial monitor's trace list and
// link label, the beep, the operator's port messages, and the decoders of received messages.
// The application installs an implementation at start-up; tests install a recorder. Every
// default does nothing, so the stack runs with nothing installed.
#include <cstdint>

class StationUpcalls {
  public:
    virtual ~StationUpcalls() = default;

    // One trace line for every frame sent (sent true) and every frame received.
    virtual void MonitorAddTraceLine(const char* /*line*/, bool /*sent*/) {}
    virtual void MonitorSetLinkText(const char* /*text*/) {}
    virtual void Beep() {}
    // The port is held by another program: "Wrong COM Port specified. \nPlease change your COM Port."
    virtual void ShowWrongComPortMessage() {}
    // The open port's device has gone (an adapter pulled out, the far end of a pty closed) and
    // the port component has closed it; what says which device and why.
    virtual void SerialPortLost(const char* /*what*/) {}

    // Decoders. params points at the first data byte of the message (buffer byte 11 of
    // MsgRxBuffer); RxReadResult gets the type code (buffer byte 6); RxAspenKeyFrame gets the
    // first of the head frame's two data bytes. Every pointer lies inside MsgRxBuffer.
    virtual void RxVolumeReport(const uint8_t* /*params*/) {}
    virtual void RxIdentityReport(const uint8_t* /*params*/) {}
    virtual void RxReadResult(const uint8_t* /*message*/) {}
    virtual void RxBirchKeyReport(const uint8_t* /*params*/) {}
    virtual void RxCedarKeyReport(const uint8_t* /*params*/) {}
    virtual void RxLarchKeyReport(const uint8_t* /*params*/) {}
    virtual void RxAspenKeyFrame(const uint8_t* /*message*/) {}
};

// The installed implementation (a do-nothing one until something is installed).
StationUpcalls& Upcalls();
// Installs impl (not owned); nullptr goes back to the do-nothing one.
void InstallUpcalls(StationUpcalls* impl);
