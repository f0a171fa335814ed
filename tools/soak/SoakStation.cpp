/*
 * Runs the station in this process and the simulator as a child, joined by a COM link in a scratch
 * directory. Simulator output arrives through a socket notifier, passes DeliverLines and ends in
 * onLine, while commands go the other way through Send. Waiting is done with the event loop
 * running, so station and notifier keep working meanwhile. CreateStation must come before
 * StartAndWaitForLink and KeyRoundTrip, which use the jig unchecked.
 */
#include "SoakStation.h"
#include "decoders/SelectedModel.h"

#include "app/MainForm.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "monitor/MON_Form.h"
#include "platform/MessageBoxes.h"

#include "WaitFor.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

SoakStation::SoakStation() : previousDir(QDir::currentPath()) {
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) throw std::runtime_error("no scratch directory");
    for (int n = 0; n <= 9; ++n)
        Link(n, Path(QStringLiteral("missing-device-%1").arg(n)));
}

// The station goes before the simulator, and the old working directory is restored before the
// member dir removes the scratch one.
SoakStation::~SoakStation() {
    DestroyStation();
    StopSimulator();
    QDir::setCurrent(previousDir);
}

void SoakStation::Link(int number, const QString& target) {
    const QString name = Path(QStringLiteral("COM%1").arg(number));
    // QFile::link does not replace an existing name, so the old link has to go first.
    QFile::remove(name);
    if (!QFile::link(target, name)) throw std::runtime_error("cannot make COM link");
}

bool SoakStation::StartSimulator(const QStringList& args, const QString& link) {
    StopSimulator();
    QFile::remove(Path(link)); // the simulator makes its own link
    std::vector<std::string> words{"--link", link.toStdString()};
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    // The simulator goes with us, however we end, and its errors go to our standard error.
    sim = std::make_unique<UnitSimProcess>(dir.path().toStdString(), std::move(words));
    // On failure sim stays set; the next StopSimulator, at the latest the destructor's, clears up
    // after it.
    if (!sim->Launch()) return false;
    // The station's events go on while the simulator gets ready; what it prints up to its
    // READY line is not handed on.
    if (!WaitFor([this] { return sim->Ready(); }, 5000)) return false;
    simulatorDevice = QString::fromStdString(sim->DevicePath());
    sim->TakeLines();
    simOutput = std::make_unique<QSocketNotifier>(sim->OutputFd(), QSocketNotifier::Read);
    connect(simOutput.get(), &QSocketNotifier::activated, this, &SoakStation::DeliverLines);
    return true;
}

// The notifier goes first: the simulator's output closes with it.
void SoakStation::KillSimulator() {
    simOutput.reset();
    if (!sim) return;
    sim->Kill();
    DeliverLines();
}

void SoakStation::StopSimulator() {
    simOutput.reset();
    if (!sim) return;
    sim->Stop();
    DeliverLines();
}

bool SoakStation::KeyRoundTrip(int key, int timeoutMs) {
    auto previous = onLine;
    int echoes = 0;
    // This listener refers to locals of this call, so onLine must be put back before returning, on
    // timeout too.
    onLine = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("RX 00 A9 "))) ++echoes;
        if (previous) previous(line);
    };
    Send(QStringLiteral("press %1").arg(key));
    Send(QStringLiteral("release %1").arg(key));
    // One echo for the press and one for the release.
    const bool ok = WaitFor([&] { return echoes >= 2; }, timeoutMs);
    onLine = previous;
    return ok && jig->Dat.KeyResults[key] == 2;
}

void SoakStation::Send(const QString& command) {
    if (sim) sim->Send(command.toLatin1().toStdString());
}

void SoakStation::DeliverLines() {
    if (!sim || !sim->Ready()) return;
    // Lines are taken even when nobody listens, so they do not pile up; without onLine they are
    // dropped.
    const std::vector<std::string> lines = sim->TakeLines();
    // A descriptor at end of file stays readable, so an enabled notifier would fire on every pass
    // of the event loop.
    if (simOutput && sim->OutputEnded()) simOutput->setEnabled(false);
    if (!onLine) return;
    for (const std::string& line : lines)
        onLine(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}

void SoakStation::CreateStation() {
    // Set before the station is made, so that message boxes raised during its creation are
    // recorded too.
    SetMessageBoxSink([this](MessageKind, const QString&, const QString& text) { messageBoxes << text; });
    jig = &::CreateStation();
    countingBridge = std::make_unique<CountingBridge>(*jig, bridge);
    jig->InstallUpcalls(countingBridge.get());
}

void SoakStation::DestroyStation() {
    if (!jig) return;
    // The jig gets its own bridge back before the counting one is freed, or it would keep a
    // dangling pointer.
    jig->InstallUpcalls(&jig->Bridge);
    countingBridge.reset();
    jig = nullptr;
    ::DestroyStation();
    SetMessageBoxSink({});
}

QString SoakStation::LinkText() const {
    return jig && jig->MON_Form_Monitor ? jig->MON_Form_Monitor->MON_Label_LinkState->text() : QString();
}

bool SoakStation::StartAndWaitForLink(int timeoutMs) {
    // Clears the model first, so one selected earlier cannot satisfy the wait below.
    SetSelectedModel(*jig, ModelNone);
    jig->MF_Form_MainForm->MF_SpeedButton_StartClick();
    return WaitFor(
        [this] { return LinkText() == LinkTextEstablished && jig->Dat.SelectedModel != ModelNone; },
        timeoutMs);
}

uint64_t SoakStation::ResidentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    // The second field counts resident pages: 5000 pages of 4096 bytes give 20000 KiB.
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

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
