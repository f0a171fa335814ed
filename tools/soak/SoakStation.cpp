#include "SoakStation.h"
#include "panels/SelectedModel.h"

#include "app/Dat_unit.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "monitor/MON_Form.h"
#include "platform/MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

SoakStation::SoakStation() : previousDir(QDir::currentPath()) {
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) throw std::runtime_error("no scratch directory");
    for (int n = 0; n <= 9; ++n)
        Link(n, Path(QStringLiteral("missing-device-%1").arg(n)));
    connect(&sim, &QProcess::readyReadStandardOutput, this, &SoakStation::ReadLines);
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator goes with us, however we end.
    sim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

SoakStation::~SoakStation() {
    DestroyStation();
    StopSimulator();
    QDir::setCurrent(previousDir);
}

void SoakStation::Link(int number, const QString& target) {
    const QString name = Path(QStringLiteral("COM%1").arg(number));
    QFile::remove(name);
    if (!QFile::link(target, name)) throw std::runtime_error("cannot make COM link");
}

bool SoakStation::StartSimulator(const QStringList& args, const QString& link) {
    QFile::remove(Path(link)); // the simulator makes its own link
    bool ready = false;
    auto previous = onLine;
    onLine = [this, &ready](const QString& line) {
        if (!line.startsWith(QStringLiteral("READY"))) return;
        simulatorDevice = line.section(QLatin1Char(' '), 2, 2);
        ready = true;
    };
    sim.setWorkingDirectory(dir.path());
    sim.start(QStringLiteral(VELMAR_UNITSIM_PATH), QStringList{"--link", link} + args);
    const bool ok = sim.waitForStarted(5000) && RunUntil([&] { return ready; }, 5000);
    onLine = previous;
    return ok;
}

void SoakStation::KillSimulator() {
    if (sim.state() == QProcess::NotRunning) return;
    sim.kill();
    sim.waitForFinished(5000);
}

void SoakStation::StopSimulator() {
    if (sim.state() == QProcess::NotRunning) return;
    sim.write("quit\n");
    if (!sim.waitForFinished(3000)) KillSimulator();
}

bool SoakStation::KeyRoundTrip(int key, int timeoutMs) {
    auto previous = onLine;
    int echoes = 0;
    onLine = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("RX 00 A9 "))) ++echoes;
        if (previous) previous(line);
    };
    Send(QStringLiteral("press %1").arg(key));
    Send(QStringLiteral("release %1").arg(key));
    const bool ok = RunUntil([&] { return echoes >= 2; }, timeoutMs);
    onLine = previous;
    return ok && Dat.KeyResults[key] == 2;
}

void SoakStation::Send(const QString& command) {
    sim.write((command + QLatin1Char('\n')).toLatin1());
}

void SoakStation::ReadLines() {
    partial += sim.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype nl; (nl = partial.indexOf('\n', start)) >= 0; start = nl + 1) {
        const QString line = QString::fromLatin1(partial.constData() + start, nl - start);
        if (onLine) onLine(line);
    }
    partial.remove(0, start);
}

void SoakStation::CreateStation() {
    SetMessageBoxSink([this](MessageKind, const QString&, const QString& text) { messageBoxes << text; });
    ::CreateStation();
    InstallUpcalls(&bridge);
    stationMade = true;
}

void SoakStation::DestroyStation() {
    if (!stationMade) return;
    ::DestroyStation();
    SetMessageBoxSink({});
    stationMade = false;
}

QString SoakStation::LinkText() const {
    return MON_Form_Monitor ? MON_Form_Monitor->MON_Label_LinkState->text() : QString();
}

bool SoakStation::StartAndWaitForLink(int timeoutMs) {
    SetSelectedModel(ModelNone);
    MF_Form_MainForm->MF_SpeedButton_StartClick();
    return RunUntil([this] { return LinkText() == LinkTextEstablished && Dat.SelectedModel != ModelNone; },
                    timeoutMs);
}

uint64_t SoakStation::ResidentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toULongLong() * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

uint64_t SoakStation::CpuMicroseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
