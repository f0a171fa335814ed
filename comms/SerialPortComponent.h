#pragma once
// The serial port component as the station sees it: opened and closed by port number, bytes in
// one at a time, out one at a time or a whole frame at once, and a characters-available event.
// Production plugs in the Qt version from platform/; tests plug in a fake.
#include <cstdint>
#include <functional>
#include <stdexcept>

// Any failure to open the port; what() is the component's own message.
class PortOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The port exists but another program holds it (the component's "already open" error).
class PortAlreadyOpenError : public PortOpenError {
  public:
    using PortOpenError::PortOpenError;
};

class SerialPortComponent {
  public:
    virtual ~SerialPortComponent() = default;

    // Port number N (COM N). Setting another number while open closes the port and opens the
    // new one; that reopening may throw like Open().
    virtual void SetComNumber(uint16_t number) = 0;
    virtual uint16_t ComNumber() const = 0;

    // With auto-open on, the component opens the port by itself when it is used while closed.
    virtual void SetAutoOpen(bool on) = 0;
    virtual bool AutoOpen() const = 0;

    // Opens at 19200 8N1, no flow control. An open port stays open. Throws PortAlreadyOpenError
    // for a port held by another program, PortOpenError for every other failure.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual void PutChar(uint8_t byte) = 0;
    // A whole frame, handed to the device before the call returns where the component can do
    // that. The default puts it byte by byte.
    virtual void PutFrame(const uint8_t* bytes, int count) {
        for (int i = 0; i < count; ++i)
            PutChar(bytes[i]);
    }
    // Next received byte; only called while CharReady() is above 0.
    virtual uint8_t GetChar() = 0;
    virtual int CharReady() const = 0;

    // Raised with the number of received bytes waiting, as soon as one is waiting.
    std::function<void(int count)> OnTriggerAvail;
    // Raised once the open port's device has gone and the component has closed it; what says
    // which device and why.
    std::function<void(const char* what)> OnPortLost;
};
