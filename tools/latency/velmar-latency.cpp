// The station against the unit simulator, measured end to end: the station (this program again,
// with --station, see StationChild.h) runs offscreen in a scratch directory whose COM1 is a pty of
// ours; the simulator plays a Larch on its own pty; this program relays between the two and
// time-stamps the frames as they pass (LineTap.h). It prints:
//   - the time from process start to the main window's first paint, over several start-ups;
//   - for every key pressed and released, the time from the last byte of the key report written
//     to the station to the first byte of its echo read back, beside the line time of both frames;
//   - the station's processor time and wake-ups over a stretch with the link up and no keys;
//   - its resident memory once the link is up, and after a given number of frames received.
//
//   velmar-latency [--keys N] [--idle-seconds S] [--frames N] [--startups N]
#include "ChildStation.h"
#include "LineTap.h"
#include "ProcFigures.h"
#include "StationChild.h"
#include "UnitSimProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double LineMsPerByte = 10.0 * 1000.0 / 19200.0; // 8N1: ten bits a byte

struct Settings {
    int keys = 1000;
    int idleSeconds = 60;
    long frames = 100000;
    int startups = 5;
};

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const long v = std::strtol(argv[++i], nullptr, 10);
        if (a == "--keys")
            s.keys = static_cast<int>(v);
        else if (a == "--idle-seconds")
            s.idleSeconds = static_cast<int>(v);
        else if (a == "--frames")
            s.frames = v;
        else if (a == "--startups")
            s.startups = static_cast<int>(v);
        else
            return false;
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// The station's directory: COM0..COM9 all links, COM1 to our pty, the others to nothing, so that
// the station can never reach a real serial port.
void MakeStationDir(const fs::path& dir, const std::string& ptyPath) {
    fs::create_directories(dir);
    for (int n = 0; n <= 9; ++n) {
        const fs::path link = dir / ("COM" + std::to_string(n));
        fs::remove(link);
        fs::create_symlink(n == 1 ? fs::path(ptyPath) : dir / ("missing-device-" + std::to_string(n)), link);
    }
}

int OpenRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

struct Summary {
    double min = 0, median = 0, p99 = 0, max = 0;
};
Summary Summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) {
        size_t i = static_cast<size_t>(q * static_cast<double>(v.size()) + 0.999999);
        return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
    };
    s.min = v.front();
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = v.back();
    return s;
}
void PrintSummary(const char* what, const std::vector<double>& v) {
    const Summary s = Summarise(v);
    std::printf("  %-34s n=%-5zu min %7.3f  median %7.3f  p99 %7.3f  max %7.3f ms\n", what, v.size(), s.min,
                s.median, s.p99, s.max);
}

struct StartupFigure {
    double toMain = 0, toApp = 0, toCreated = 0, toPaint = 0;
};

// SHOWN <entered> <app> <created> <painted>, against the time before the fork.
bool ReadShown(ChildStation& station, StartupFigure& f) {
    const auto line = station.ReadLine(20s);
    long long t[4] = {};
    if (!line || std::sscanf(line->c_str(), "SHOWN %lld %lld %lld %lld", &t[0], &t[1], &t[2], &t[3]) != 4)
        return false;
    const double base = static_cast<double>(station.StartedAtNs());
    f.toMain = (static_cast<double>(t[0]) - base) / 1e6;
    f.toApp = (static_cast<double>(t[1]) - base) / 1e6;
    f.toCreated = (static_cast<double>(t[2]) - base) / 1e6;
    f.toPaint = (static_cast<double>(t[3]) - base) / 1e6;
    return true;
}

// One press or release through the simulator, waited for until its last acknowledge has passed:
// a press brings the report and the acknowledge of one echo, a release those of three texts.
bool KeyThrough(UnitSimProcess& sim, LineTap& tap, const char* verb, int key) {
    const uint64_t toStation = tap.framesToStation, transfers = tap.transfersFromStation;
    const bool press = verb[0] == 'p';
    if (!sim.Send(std::string(verb) + " " + std::to_string(key))) return false;
    const uint64_t wantTransfers = transfers + (press ? 1 : 3), wantFrames = toStation + (press ? 2 : 4);
    return WaitUntil(
        [&] { return tap.transfersFromStation >= wantTransfers && tap.framesToStation >= wantFrames; }, 5s);
}

// Keys with no test action of their own on the Larch: each press sends one text, each release three.
int PlainKey(long i) {
    return 2 + static_cast<int>(i % 8);
}

int Measure(const Settings& settings) {
    char dirTemplate[] = "/tmp/velmar-latency-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const fs::path root = dirTemplate;
    const fs::path stationDir = root / "station", simDir = root / "sim";
    fs::create_directories(simDir);

    int master = -1, slave = -1;
    char ptyName[256] = {};
    if (openpty(&master, &slave, ptyName, nullptr, nullptr) != 0) return 1;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    MakeStationDir(stationDir, ptyName);

    std::printf("velmar-latency: station offscreen in %s, COM1 -> %s\n", stationDir.c_str(), ptyName);

    // Start-up: the station alone, several times (nobody answers its link requests).
    std::vector<double> toMain, toApp, toCreated, toPaint;
    for (int i = 0; i < settings.startups; ++i) {
        ChildStation station;
        StartupFigure f;
        if (!station.Start(stationDir.string()) || !ReadShown(station, f)) {
            std::fprintf(stderr, "velmar-latency: the station did not show its window\n");
            return 1;
        }
        toMain.push_back(f.toMain);
        toApp.push_back(f.toApp);
        toCreated.push_back(f.toCreated);
        toPaint.push_back(f.toPaint);
        station.Stop();
    }
    // Whatever the station wrote to the line meanwhile is not for the simulator.
    for (char buffer[4096];
         fcntl(master, F_SETFL, O_NONBLOCK) == 0 && read(master, buffer, sizeof buffer) > 0;) {
    }
    fcntl(master, F_SETFL, 0);

    UnitSimProcess sim(simDir.string(), {"--model", "larch"});
    if (!sim.Start()) {
        std::fprintf(stderr, "velmar-latency: %s\n", sim.Error().c_str());
        return 1;
    }
    const int simFd = OpenRaw(sim.DevicePath());
    if (simFd < 0) return 1;
    LineTap tap(master, simFd);
    tap.Start();

    ChildStation station;
    StartupFigure linked;
    if (!station.Start(stationDir.string()) || !ReadShown(station, linked) ||
        !sim.WaitForLine("LINK UP", 20s)) {
        std::fprintf(stderr, "velmar-latency: the link did not come up\n");
        return 1;
    }
    // The identity report and the station's four answers to it.
    if (!WaitUntil([&] { return sim.CountLines("RX ") >= 4; }, 10s)) return 1;
    std::this_thread::sleep_for(300ms);
    ProcFigures atStart;
    ReadProcFigures(station.Pid(), atStart);
    const uint64_t framesAtStart = tap.framesToStation;

    // Key latency.
    tap.TakeSamples();
    for (int i = 0; i < settings.keys; ++i) {
        const int key = PlainKey(i);
        if (!KeyThrough(sim, tap, "press", key) || !KeyThrough(sim, tap, "release", key)) {
            std::fprintf(stderr, "velmar-latency: key %d got no answer (round %d)\n", key, i);
            return 1;
        }
        sim.Lines();
    }
    const std::vector<KeySample> samples = tap.TakeSamples();
    std::vector<double> pressEcho, releaseEcho, allEcho, ack, reportLine, pressEchoLine, releaseEchoLine;
    int doubtful = 0;
    for (const KeySample& s : samples) {
        if (s.stampDoubtful) ++doubtful;
        if (s.echoMs < 0 || s.stampDoubtful) continue;
        (s.state == 0 ? pressEcho : releaseEcho).push_back(s.echoMs);
        (s.state == 0 ? pressEchoLine : releaseEchoLine).push_back(s.echoLineBytes);
        allEcho.push_back(s.echoMs);
        if (s.ackMs >= 0) ack.push_back(s.ackMs);
        reportLine.push_back(s.reportLineBytes);
    }

    // Idle: link up, no keys.
    ProcFigures idleFrom, idleTo;
    ReadProcFigures(station.Pid(), idleFrom);
    const uint64_t idleFramesFrom = tap.framesToStation + tap.framesFromStation;
    std::this_thread::sleep_for(std::chrono::seconds(settings.idleSeconds));
    ReadProcFigures(station.Pid(), idleTo);
    const uint64_t idleFrames = tap.framesToStation + tap.framesFromStation - idleFramesFrom;

    // Memory after many frames: presses and releases in batches, as fast as the link takes them.
    const uint64_t framesWanted = framesAtStart + static_cast<uint64_t>(settings.frames);
    const auto floodFrom = Clock::now();
    const uint64_t floodFramesFrom = tap.framesToStation;
    for (long i = 0; tap.framesToStation < framesWanted; ++i) {
        const int key = PlainKey(i);
        if (!KeyThrough(sim, tap, "press", key) || !KeyThrough(sim, tap, "release", key)) {
            std::fprintf(stderr, "velmar-latency: the link stalled after %llu frames\n",
                         static_cast<unsigned long long>(tap.framesToStation.load()));
            return 1;
        }
        if (i % 64 == 0) sim.Lines();
    }
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodFrom).count();
    tap.TakeSamples();
    ProcFigures atEnd;
    ReadProcFigures(station.Pid(), atEnd);
    const uint64_t framesReceived = tap.framesToStation - framesAtStart;

    station.Stop();
    tap.Stop();
    sim.Stop();
    close(simFd);
    close(master);
    close(slave);
    std::error_code ignored;
    fs::remove_all(root, ignored);

    std::printf("\nStart-up, %d runs (time since the fork):\n", settings.startups);
    PrintSummary("main() entered", toMain);
    PrintSummary("application object made", toApp);
    PrintSummary("CreateStation done", toCreated);
    PrintSummary("main window first painted", toPaint);

    const Summary rl = Summarise(reportLine), el = Summarise(pressEchoLine), rel = Summarise(releaseEchoLine);
    const double lineMs = (rl.median + el.median) * LineMsPerByte;
    std::printf("\nKey reports, %d presses and %d releases (last byte of the report written -> first byte "
                "read):\n",
                settings.keys, settings.keys);
    PrintSummary("echo of a press (\"Key N\")", pressEcho);
    PrintSummary("echo of a release (\" \")", releaseEcho);
    PrintSummary("echo, all", allEcho);
    PrintSummary("link acknowledge, all", ack);
    std::printf("  %d sample(s) left out: the relay lost the processor while writing the report\n", doubtful);
    std::printf("  line time at 19200 baud: key report %.0f bytes = %.2f ms, press echo %.0f bytes = %.2f ms "
                "(release echo %.0f bytes = %.2f ms); report and press echo together %.2f ms\n",
                rl.median, rl.median * LineMsPerByte, el.median, el.median * LineMsPerByte, rel.median,
                rel.median * LineMsPerByte, lineMs);
    std::printf("  median echo of a press / line time of the report and its echo: %.2f%%\n",
                100.0 * Summarise(pressEcho).median / lineMs);

    const double idleCpu = idleTo.cpuSeconds - idleFrom.cpuSeconds;
    std::printf("\nIdle, link up, no keys, %d s:\n", settings.idleSeconds);
    std::printf("  processor time %.3f s (%.3f%% of one core), %ld wake-ups (%.1f a second), %llu frames on "
                "the line\n",
                idleCpu, 100.0 * idleCpu / settings.idleSeconds,
                idleTo.voluntarySwitches - idleFrom.voluntarySwitches,
                static_cast<double>(idleTo.voluntarySwitches - idleFrom.voluntarySwitches) /
                    settings.idleSeconds,
                static_cast<unsigned long long>(idleFrames));

    std::printf("\nMemory:\n");
    std::printf("  resident with the link up:         %6ld KiB\n", atStart.rssKiB);
    std::printf("  resident after %llu frames received: %6ld KiB (peak %ld KiB), %.1f s, %.0f frames/s\n",
                static_cast<unsigned long long>(framesReceived), atEnd.rssKiB, atEnd.peakRssKiB, floodSeconds,
                static_cast<double>(tap.framesToStation - floodFramesFrom) / floodSeconds);
    std::printf("  processor time of the station over the whole run: %.2f s\n", atEnd.cpuSeconds);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--station") == 0) return RunStationChild(argc, argv);
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: velmar-latency [--keys N] [--idle-seconds S] [--frames N] [--startups N]\n");
        return 2;
    }
    return Measure(settings);
}
