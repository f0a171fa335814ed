#include "platform/PortWriteAccounting.h"

#include <QSerialPort>

#include <unistd.h>

#include <cerrno>

PortWriteAccounting::PortWriteAccounting(QSerialPort& serial, QObject* parent)
    : QObject(parent), port(serial) {
    stallTimer.setSingleShot(true);
    stallTimer.setInterval(DefaultStallTimeoutMs);
    connect(&stallTimer, &QTimer::timeout, this, [this] {
        if (port.isOpen() && port.bytesToWrite() > 0)
            Stall(QStringLiteral("written bytes have not left for %1 s").arg(stallTimer.interval() / 1000.0));
    });
    connect(&port, &QSerialPort::bytesWritten, this, &PortWriteAccounting::HandleBytesWritten);
    connect(&port, &QIODevice::aboutToClose, this, &PortWriteAccounting::HandleAboutToClose);
}

uint64_t PortWriteAccounting::BytesLeft() const {
    return written - dropped - static_cast<uint64_t>(BytesPending());
}

qint64 PortWriteAccounting::BytesPending() const {
    return port.isOpen() ? port.bytesToWrite() : 0;
}

void PortWriteAccounting::Write(const char* bytes, qint64 count, bool handOver) {
    if (count <= 0 || !port.isOpen()) return;
    if (port.bytesToWrite() + count > PendingBound) {
        dropped += static_cast<uint64_t>(count);
        written += static_cast<uint64_t>(count);
        Stall(QStringLiteral("%1 bytes wait to be written and the device takes no more")
                  .arg(port.bytesToWrite()));
        return;
    }
    written += static_cast<uint64_t>(count);
    if (handOver && port.bytesToWrite() == 0) {
        const qint64 taken = HandOver(bytes, count);
        bytes += taken;
        count -= taken;
    }
    // What the device did not take waits in the port for its write notifier, which also reports
    // a device that has gone.
    if (count > 0 && port.write(bytes, count) != count) dropped += static_cast<uint64_t>(count);
    if (port.bytesToWrite() == 0)
        stallTimer.stop();
    else if (!stallTimer.isActive())
        stallTimer.start();
}

qint64 PortWriteAccounting::HandOver(const char* bytes, qint64 count) {
    // Straight to the device (opened non-blocking) while nothing waits in the port, so the order
    // of the bytes is kept. QSerialPort's own flush() would report a full device buffer (EAGAIN)
    // as a lost device.
    const int fd = port.handle();
    if (fd < 0) return 0;
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

void PortWriteAccounting::HandleBytesWritten() {
    if (port.bytesToWrite() == 0)
        stallTimer.stop();
    else
        stallTimer.start(); // bytes are moving: the wait starts again
}

void PortWriteAccounting::HandleAboutToClose() {
    stallTimer.stop();
    dropped += static_cast<uint64_t>(port.bytesToWrite());
}

void PortWriteAccounting::Stall(const QString& reason) {
    ++stalls;
    dropped += static_cast<uint64_t>(port.bytesToWrite());
    // Thrown away first, so that closing does not wait for the device to drain its own buffer.
    port.clear(QSerialPort::Output);
    port.close();
    const bool again = told && sinceStall.isValid() && sinceStall.elapsed() < StallQuietMs;
    sinceStall.start();
    told = true;
    if (OnStalled) OnStalled(reason, !again);
}
