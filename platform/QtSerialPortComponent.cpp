#include "platform/QtSerialPortComponent.h"

#include "comms/StationUpcalls.h"
#include "platform/VelmarApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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
    writes.OnStalled = [this](const QString& reason, bool tell) { PortLost(reason, tell); };
}

QtSerialPortComponent::~QtSerialPortComponent() {
    OnTriggerAvail = nullptr;
    port.close();
}

QString QtSerialPortComponent::DevicePathFor(uint16_t number) {
    const QString linkPath = QDir::current().filePath(QStringLiteral("COM%1").arg(number));
    const QFileInfo link(linkPath);
    if (link.isSymLink()) {
        // Open the device itself, so that every program that opens it through any name takes
        // the same lock. A dangling link stays as it is and fails to open as a missing device.
        const QString target = link.canonicalFilePath();
        return target.isEmpty() ? linkPath : target;
    }
    return QStringLiteral("/dev/ttyS%1").arg(static_cast<int>(number) - 1);
}

void QtSerialPortComponent::SetComNumber(uint16_t number) {
    if (number == comNumber) return;
    comNumber = number;
    if (!port.isOpen()) return;
    Close();
    Open();
}

void QtSerialPortComponent::Open() {
    if (port.isOpen()) return;
    port.setPortName(DevicePathFor(comNumber));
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
}

void QtSerialPortComponent::Close() {
    writes.ForgetStall();
    if (port.isOpen()) port.close();
}

bool QtSerialPortComponent::IsOpen() const {
    return port.isOpen();
}

void QtSerialPortComponent::PutChar(uint8_t byte) {
    if (!port.isOpen()) {
        if (!autoOpen) return;
        Open();
    }
    const char c = static_cast<char>(byte);
    writes.Write(&c, 1, false);
}

void QtSerialPortComponent::PutFrame(const uint8_t* bytes, int count) {
    if (!port.isOpen()) {
        if (!autoOpen) return;
        Open();
    }
    writes.Write(reinterpret_cast<const char*>(bytes), count, true);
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
    PortLost(port.errorString(), true);
}

void QtSerialPortComponent::PortLost(const QString& reason, bool tell) {
    const QString what = QStringLiteral("COM%1 (%2) closed: %3").arg(comNumber).arg(port.portName(), reason);
    qWarning().noquote() << what;
    if (port.isOpen()) port.close();
    if (!tell) return;
    // Told after QSerialPort has finished reporting, so that a message box's nested loop never
    // runs inside its signal.
    QMetaObject::invokeMethod(
        this,
        [what] { RunReportingExceptions([&what] { Upcalls().SerialPortLost(what.toUtf8().constData()); }); },
        Qt::QueuedConnection);
}
