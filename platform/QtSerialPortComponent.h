#pragma once
// The serial port component over QSerialPort: 19200 8N1 without flow control, DTR and RTS
// raised while open, port number N on the device that a link named COMN in the working
// directory points to, else /dev/ttyS<N-1>.
#include "comms/SerialPortComponent.h"
#include "platform/PortWriteAccounting.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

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

    // The device that port number N stands for, seen from the working directory.
    static QString DevicePathFor(uint16_t number);

    // The device opened last (or being opened), for messages.
    QString DevicePath() const { return port.portName(); }

    PortWriteAccounting& Writes() { return writes; }

  private:
    void HandleReadyRead();
    void HandleError(QSerialPort::SerialPortError error);
    // The port has been closed under the station (a vanished device, bytes that do not leave):
    // closed if it is not yet, and with tell, said to the station once the current signal is over.
    void PortLost(const QString& reason, bool tell);

    QSerialPort port;
    PortWriteAccounting writes{port};
    uint16_t comNumber = 1;
    bool autoOpen = false;
};
