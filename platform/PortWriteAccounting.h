#pragma once
// What the station writes to its serial port and what of it has reached the device, with a bound
// on what may wait. A frame is handed to the device in the pass of the event loop that made it,
// so it never waits behind that pass's repaints. A port whose bytes stop leaving (a stalled
// adapter, a far end that never reads) is stalled: once PendingBound bytes wait, or once written
// bytes have not moved for the stall timeout. A stalled port is emptied and closed, the stall
// counted, and handed to OnStalled. A port that stalls again soon after it has been opened
// anew (a far end that never reads takes a few KiB after every reopening) is handed on as not to
// be told again, until it has gone StallQuietMs without a stall or the station closes it itself.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QSerialPort;

class PortWriteAccounting : public QObject {
    Q_OBJECT
  public:
    // On top of what the device's own buffer holds: two seconds of line time at 19200 baud, and
    // a hundred times the longest frame.
    static constexpr qint64 PendingBound = 4096;
    static constexpr int DefaultStallTimeoutMs = 3000;
    static constexpr qint64 StallQuietMs = 60000;

    explicit PortWriteAccounting(QSerialPort& port, QObject* parent = nullptr);

    // Queues count bytes on the open port; with handOver they go to the device at once, as far as
    // it takes them. Past the bound nothing is written and the port is stalled.
    void Write(const char* bytes, qint64 count, bool handOver);

    uint64_t BytesWritten() const { return written; } // taken for the line
    uint64_t BytesLeft() const;                       // of those, handed to the device
    qint64 BytesPending() const;                      // waiting in the port
    uint64_t BytesDropped() const { return dropped; } // refused at the bound or thrown away at close
    uint64_t Stalls() const { return stalls; }

    void SetStallTimeoutMs(int ms) { stallTimer.setInterval(ms); }

    // The station closes the port of its own accord: the next stall is told again.
    void ForgetStall() { told = false; }

    // Every stall, with the reason for the operator, once the port has been closed; tell is false
    // for a stall that comes again soon after the last one.
    std::function<void(const QString& reason, bool tell)> OnStalled;

  private:
    qint64 HandOver(const char* bytes, qint64 count);
    void HandleBytesWritten();
    void HandleAboutToClose();
    void Stall(const QString& reason);

    QSerialPort& port;
    QTimer stallTimer;
    uint64_t written = 0;
    uint64_t dropped = 0;
    uint64_t stalls = 0;
    bool told = false;
    QElapsedTimer sinceStall;
};
