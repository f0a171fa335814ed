#pragma once
// A pseudo-terminal made by the test, standing in for the jig's serial line: the station opens
// the slave end (through a COMN link), the test reads and writes the master end.
#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

class PtyPair {
  public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        slavePath = QString::fromLocal8Bit(name);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave >= 0) ::close(slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Everything the station has written so far, appended to Received.
    const QByteArray& Drain() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = master >= 0 ? ::read(master, buffer, sizeof buffer) : -1;
            if (n <= 0) break;
            received.append(buffer, static_cast<qsizetype>(n));
        }
        return received;
    }
    void Write(const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0) throw std::runtime_error("write to pty master failed");
            done += n;
        }
    }
    // Closes the far end, as when the jig's cable is pulled.
    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    void CloseSlave() {
        if (slave >= 0) ::close(slave);
        slave = -1;
    }

    QString slavePath;
    QByteArray received;

  private:
    int master = -1;
    int slave = -1;
};
