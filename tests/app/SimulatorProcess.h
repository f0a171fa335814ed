#pragma once
// The unit simulator as a child process of a window test. It runs on QProcess so that waiting for
// its output keeps the station's event loop (and so the link) running.
#include "WaitFor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

class SimulatorProcess {
  public:
    // Starts the simulator in workingDir; it makes the pty and the COM1 link there.
    SimulatorProcess(const QString& workingDir, const QStringList& arguments) {
        process.setWorkingDirectory(workingDir);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        process.start(QStringLiteral(VELMAR_UNITSIM_PATH), arguments);
    }
    ~SimulatorProcess() {
        if (process.state() == QProcess::NotRunning) return;
        Send("quit");
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    void Send(const QString& command) {
        process.write((command + QLatin1Char('\n')).toUtf8());
        process.waitForBytesWritten(1000);
    }
    // Waits for an output line that starts with prefix.
    bool WaitForLine(const QString& prefix, int timeoutMs = 10000) {
        return WaitFor([&] { return Count(prefix) > 0; }, timeoutMs);
    }
    int Count(const QString& prefix) const {
        int n = 0;
        for (const QString& line : lines)
            if (line.startsWith(prefix)) ++n;
        return n;
    }

    QProcess process;
    QStringList lines;
};
