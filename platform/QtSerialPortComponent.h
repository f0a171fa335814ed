#pragma once
// The serial port component over QSerialPort: 19200 8N1 without flow control, DTR and RTS
// raised while open, port number N on the device that a link named COMN in the working
// directory points to, or /dev/ttyS<N-1> where there is no COMN entry (platform/PortPath.h).
// A port whose device has gone is opened again only through the name it was opened by.
#include "comms/SerialPortComponent.h"
#include "platform/PortPath.h"
#include "platform/PortWriteAccounting.h"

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
    void PutFrame(const uint8_t* bytes, int count) override;
    uint8_t GetChar() override;
    int CharReady() const override;

    // The device that port number N stands for at Start, seen from the working directory (the
    // COMN entry itself where it is no link).
    static QString DevicePathFor(uint16_t number);

    // The device opened last (or being opened), for messages.
    QString DevicePath() const { return port.portName(); }
    // Whether the open port's device has gone and the port waits to be opened again.
    bool Lost() const { return lost.has_value(); }

    PortWriteAccounting& Writes() { return writes; }

  private:
    // Opens the port for a write where the station opens it by itself; false when it stays shut.
    bool OpenForWrite();
    void HandleReadyRead();
    void HandleError(QSerialPort::SerialPortError error);
    // Bytes that do not leave: the port is closed, and with tell, said to the station.
    void PortStalled(const QString& reason, bool tell);
    // Said to the station once the current signal is over.
    void TellPortLost(const QString& what);

    QSerialPort port;
    PortWriteAccounting writes{port};
    uint16_t comNumber = 1;
    bool autoOpen = false;
    PortRoute route;               // how the open port was reached
    std::optional<PortRoute> lost; // set while the device of the open port has gone
};
