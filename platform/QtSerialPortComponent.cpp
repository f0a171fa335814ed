#include "platform/QtSerialPortComponent.h"

#include "platform/PortPath.h"
#include "platform/VelmarApplication.h"

#include <QCoreApplication>
#include <QtDebug>

#include <cerrno>

namespace {
// Texts with which QSerialPort reports a device that another program holds: its own lock file,
// or the exclusive mode of the tty.
bool IsHeldByAnotherProgram(const QSerialPort& port) {
    if (port.error() != QSerialPort::PermissionError) return false;
    const QString message = port.errorString();
    return message ==
               QCoreApplication::translate("QSerialPort", "Permission error while locking the device") ||
           message == qt_error_string(EBUSY);
}
} // namespace

QtSerialPortComponent::QtSerialPortComponent(QObject* parent) : QObject(parent) {
    connect(&port, &QSerialPort::readyRead, this, &QtSerialPortComponent::HandleReadyRead);
    connect(&port, &QSerialPort::errorOccurred, this, &QtSerialPortComponent::HandleError);
    writes.OnStalled = [this](const QString& reason, bool tell) { PortStalled(reason, tell); };
}

QtSerialPortComponent::~QtSerialPortComponent() {
    OnTriggerAvail = nullptr;
    port.close();
}

QString QtSerialPortComponent::DevicePathFor(uint16_t number) {
    const PortPath where = ResolvePortPath(number);
    return where.route.device.isEmpty() ? PortLinkPath(number) : where.route.device;
}

void QtSerialPortComponent::SetComNumber(uint16_t number) {
    if (number == comNumber) return;
    comNumber = number;
    lost.reset(); // another name: nothing of the lost port's route applies to it
    if (!port.isOpen()) return;
    Close();
    Open();
}

void QtSerialPortComponent::Open() {
    if (port.isOpen()) return;
    const PortPath where = lost ? ResolveLostPortPath(comNumber, *lost) : ResolvePortPath(comNumber);
    if (where.route.device.isEmpty()) throw PortOpenError(where.error.toStdString());
    port.setPortName(where.route.device);
    port.setBaudRate(QSerialPort::Baud19200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        const QString message = QStringLiteral("%1: %2").arg(port.portName(), port.errorString());
        const bool held = IsHeldByAnotherProgram(port);
        port.clearError();
        if (held) throw PortAlreadyOpenError(message.toStdString());
        throw PortOpenError(message.toStdString());
    }
    // A pseudo-terminal has no modem lines: failing to raise them is no failure to open.
    port.setDataTerminalReady(true);
    port.setRequestToSend(true);
    port.clearError();
    route = where.route;
    route.pseudoTerminal = IsPseudoTerminal(static_cast<int>(port.handle()));
    lost.reset();
}

void QtSerialPortComponent::Close() {
    lost.reset(); // closed on purpose: the next opening resolves the name afresh
    writes.ForgetStall();
    if (port.isOpen()) port.close();
}

bool QtSerialPortComponent::IsOpen() const {
    return port.isOpen();
}

bool QtSerialPortComponent::OpenForWrite() {
    if (port.isOpen()) return true;
    // A lost port is opened again by the reconnection alone, not by every frame sent.
    if (!autoOpen || lost) return false;
    Open();
    return true;
}

void QtSerialPortComponent::PutChar(uint8_t byte) {
    if (!OpenForWrite()) return;
    const char c = static_cast<char>(byte);
    writes.Write(&c, 1, false);
}

void QtSerialPortComponent::PutFrame(const uint8_t* bytes, int count) {
    if (OpenForWrite()) writes.Write(reinterpret_cast<const char*>(bytes), count, true);
}

uint8_t QtSerialPortComponent::GetChar() {
    char c = 0;
    if (!port.isOpen() || !port.getChar(&c)) return 0;
    return static_cast<uint8_t>(c);
}

int QtSerialPortComponent::CharReady() const {
    if (!port.isOpen()) return 0;
    const qint64 n = port.bytesAvailable();
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

void QtSerialPortComponent::HandleReadyRead() {
    const int count = CharReady();
    if (count > 0 && OnTriggerAvail) RunReportingExceptions([this, count] { OnTriggerAvail(count); });
}

void QtSerialPortComponent::HandleError(QSerialPort::SerialPortError error) {
    // A vanished device (a pulled adapter, the far end of a pty closed) keeps reporting read
    // errors for as long as it stays open: close it and say so once.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    if (!port.isOpen()) return;
    const QString what = PortLostText(comNumber, route, port.errorString());
    port.close();
    lost = route;
    TellPortLost(what);
}

void QtSerialPortComponent::PortStalled(const QString& reason, bool tell) {
    // The device is still there: it is opened again through the name as at Start.
    const QString what = QStringLiteral("COM%1 (%2) closed: %3").arg(comNumber).arg(port.portName(), reason);
    if (port.isOpen()) port.close();
    if (tell)
        TellPortLost(what);
    else
        qWarning().noquote() << what;
}

void QtSerialPortComponent::TellPortLost(const QString& what) {
    qWarning().noquote() << what;
    // Told after QSerialPort has finished reporting, so that a message box's nested loop never
    // runs inside its signal.
    QMetaObject::invokeMethod(
        this,
        [this, what] {
            RunReportingExceptions([&] {
                if (OnPortLost) OnPortLost(what.toUtf8().constData());
            });
        },
        Qt::QueuedConnection);
}
