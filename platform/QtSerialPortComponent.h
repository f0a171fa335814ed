#pragma once
// The serial port component over QSerialPort: 19200 8N1 without flow control, DTR and RTS
// raised while open, port number N on the device that a link named COMN in the working
// directory points to, or /dev/ttyS<N-1> where there is no COMN entry (platform/PortPath.h).
// A port whose device has gone is opened again only through the name it was opened by.
#include "comms/SerialPortComponent.h"
#include "platform/PortPath.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <optional>

class QtSerialPortComponent : public QObject, public SerialPortComponent {
    Q_OBJECT
  public:
    explicit QtSerialPortComponent(QObject* parent = nullptr);
    ~QtSerialPortComponent() override;

    void SetComNumber(uint16_t number) override;
    uint16_t ComNumber() const override { return comNumber; }
    void SetAutoOpen(bool on) override { autoOpen = on; }
    bool AutoOpen() const override { return autoOpen; }
    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    void PutChar(uint8_t byte) override;
    uint8_t GetChar() override;
    int CharReady() const override;

    // The device that port number N stands for at Start, seen from the working directory (the
    // COMN entry itself where it is no link).
    static QString DevicePathFor(uint16_t number);

    // The device opened last (or being opened), for messages.
    QString DevicePath() const { return port.portName(); }
    // Whether the open port's device has gone and the port waits to be opened again.
    bool Lost() const { return lost.has_value(); }

  private:
    void HandleReadyRead();
    void HandleError(QSerialPort::SerialPortError error);

    QSerialPort port;
    uint16_t comNumber = 1;
    bool autoOpen = false;
    PortRoute route;               // how the open port was reached
    std::optional<PortRoute> lost; // set while the device of the open port has gone
};
