// The station against the unit simulator, measured end to end: the station (this program again,
// with --station, see StationChild.h) runs in a scratch directory whose COM1 is a pty of ours;
// the simulator plays a Larch on its own pty; this program relays between the two and
// time-stamps the frames as they pass (LineTap.h). The station runs offscreen, then on an X
// server of our own (Xvfb, when it is on the PATH), all in one run. Between the key reports a
// plain pty echo (PtyEchoFloor.h) gives the floor under them, on the same machine at the same
// time. For each platform it prints:
//   - the time from process start to the main window's first paint, over several start-ups;
//   - for every key pressed and released, the time from the last byte of the key report written
//     to the station to the first byte of its echo read back, beside the line time of both frames;
//   - the station's processor time and wake-ups over a stretch with the link up and no keys;
//   - its resident memory once the link is up and after each of three runs of a given number of
//     frames received (the trace log's fixed rings are touched for the first time while they
//     fill, so the last run is the one that shows whether anything grows);
//   - its resident memory while a far end floods it with link requests and never reads;
// and then the platforms side by side, less the floor, as shares of the line time.
//
// Key reports go to the station no closer together than the line would carry them (--pace-ms,
// the line time of a report and its echo); --pace-ms 0 sends each as soon as the last is answered.
//
//   velmar-latency [--keys N] [--pace-ms MS] [--idle-seconds S] [--frames N] [--startups N]
//                  [--flood-seconds S] [--offscreen-only]
//   velmar-latency --jigs [--keys N] [--pace-ms MS] [--idle-seconds S]
//
// With --jigs it measures the bench of several jigs instead: the first jig's key latency with no
// other jig, then with three more jigs in the same station (opened from its jig file, as at a
// start), each linked to a simulator of its own that sends key reports as fast as the line would
// carry them; and the station's processor time at idle in both.
#include "ChildStation.h"
#include "LineTap.h"
#include "ProcFigures.h"
#include "PtyEchoFloor.h"
#include "RequestFlood.h"
#include "StationChild.h"
#include "UnitSimProcess.h"
#include "XServer.h"
#include "app/Bench.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr double LineMsPerByte = 10.0 * 1000.0 / 19200.0; // 8N1: ten bits a byte
// The floor's report and echo have the sizes of a key report and the echo of a press.
constexpr int FloorReportBytes = 19, FloorEchoBytes = 24;

struct Settings {
    int keys = 1000;
    int paceMs = 22; // a key report and its echo take 22.4 ms on the line
    int idleSeconds = 60;
    long frames = 100000;
    int startups = 5;
    int floodSeconds = 10;
    bool x = true;     // also under Xvfb, when there is one
    bool jigs = false; // one jig alone against one of four, the others busy
    bool help = false;
    bool version = false;
};

const char* const kUsage =
    "usage: velmar-latency [--keys N] [--pace-ms MS] [--idle-seconds S] [--frames N] [--startups N]\n"
    "                      [--flood-seconds S] [--offscreen-only]\n"
    "       velmar-latency --jigs [--keys N] [--pace-ms MS] [--idle-seconds S]\n"
    "  --keys N           keys pressed and released, each timed from report to echo (default 1000)\n"
    "  --pace-ms MS       least time between key reports; 0 sends each once the last is answered\n"
    "                     (default 22, the line time of a report and its echo)\n"
    "  --idle-seconds S   stretch with the link up and no keys, for processor time and wake-ups (60)\n"
    "  --frames N         frames received in each of the three memory runs (100000)\n"
    "  --startups N       start-ups timed to the main window's first paint (5)\n"
    "  --flood-seconds S  far end flooding link requests and never reading (10)\n"
    "  --offscreen-only   skip the run on an X server of our own (Xvfb)\n"
    "  --jigs             instead: the key latency of the first jig alone and of the first of four\n"
    "                     jigs whose other three take key reports at line rate, and the processor\n"
    "                     time of each at idle, side by side (offscreen; --keys, --pace-ms and\n"
    "                     --idle-seconds apply)\n"
    "  --version          the program's version\n"
    "exit status 2 for bad options\n";

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            s.help = true;
            return true;
        }
        if (a == "--version") {
            s.version = true;
            return true;
        }
        if (a == "--offscreen-only") {
            s.x = false;
            continue;
        }
        if (a == "--jigs") {
            s.jigs = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const long v = std::strtol(argv[++i], nullptr, 10);
        if (a == "--keys")
            s.keys = static_cast<int>(v);
        else if (a == "--pace-ms")
            s.paceMs = static_cast<int>(v);
        else if (a == "--idle-seconds")
            s.idleSeconds = static_cast<int>(v);
        else if (a == "--frames")
            s.frames = v;
        else if (a == "--startups")
            s.startups = static_cast<int>(v);
        else if (a == "--flood-seconds")
            s.floodSeconds = static_cast<int>(v);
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

// Everything measured with the station on one platform.
struct PlatformRun {
    std::string platform;
    std::vector<double> toMain, toApp, toCreated, toPaint;
    std::vector<double> pressEcho, releaseEcho, allEcho, ack, reportLine, pressEchoLine, releaseEchoLine;
    std::vector<double> floor;
    int doubtful = 0;
    double idleCpu = 0;
    long idleWakeUps = 0;
    uint64_t idleFrames = 0;
    ProcFigures atStart, atEnd;
    ProcFigures atStage[2];
    uint64_t framesAtStage[2] = {}, framesReceived = 0;
    double floodSeconds = 0, floodRate = 0;
    FloodFigures unread;
};

bool Fail(const std::string& platform, const char* what) {
    std::fprintf(stderr, "velmar-latency (%s): %s\n", platform.c_str(), what);
    return false;
}

// Start-ups, key latency, idle and memory with the station on one platform; master is the pty end
// that the station's COM1 leads to.
bool RunOnPlatform(const Settings& settings, const fs::path& root, int master, const std::string& platform,
                   const std::string& display, PlatformRun& run) {
    run.platform = platform;
    const fs::path stationDir = root / "station", simDir = root / ("sim-" + platform);
    fs::create_directories(simDir);

    // Start-up: the station alone, several times (nobody answers its link requests).
    for (int i = 0; i < settings.startups; ++i) {
        ChildStation station;
        StartupFigure f;
        if (!station.Start(stationDir.string(), platform, display) || !ReadShown(station, f))
            return Fail(platform, "the station did not show its window");
        run.toMain.push_back(f.toMain);
        run.toApp.push_back(f.toApp);
        run.toCreated.push_back(f.toCreated);
        run.toPaint.push_back(f.toPaint);
        station.Stop();
    }
    // Whatever the station wrote to the line meanwhile is not for the simulator.
    for (char buffer[4096];
         fcntl(master, F_SETFL, O_NONBLOCK) == 0 && read(master, buffer, sizeof buffer) > 0;) {
    }
    fcntl(master, F_SETFL, 0);

    UnitSimProcess sim(simDir.string(), {"--model", "larch"});
    if (!sim.Start()) return Fail(platform, sim.Error().c_str());
    const int simFd = OpenRaw(sim.DevicePath());
    if (simFd < 0) return Fail(platform, "cannot open the simulator's pty");
    LineTap tap(master, simFd);
    tap.Start();
    struct CloseAtEnd {
        LineTap& tap;
        int fd;
        ~CloseAtEnd() {
            tap.Stop();
            close(fd);
        }
    } closeAtEnd{tap, simFd};

    ChildStation station;
    StartupFigure linked;
    if (!station.Start(stationDir.string(), platform, display) || !ReadShown(station, linked) ||
        !sim.WaitForLine("LINK UP", 20s))
        return Fail(platform, "the link did not come up");
    // The identity report and the station's four answers to it.
    if (!WaitUntil([&] { return sim.CountLines("RX ") >= 4; }, 10s))
        return Fail(platform, "the identity report got no answers");
    std::this_thread::sleep_for(300ms);
    ReadProcFigures(station.Pid(), run.atStart);
    const uint64_t framesAtStart = tap.framesToStation;

    // Key latency, the reports paced as the line would carry them: a pty has no baud rate, and
    // back to back a report would meet the repaint that followed the last echo. Halfway between
    // two reports, when the station has gone back to waiting, one sample of the floor.
    PtyEchoFloor floor(FloorReportBytes, FloorEchoBytes);
    if (!floor.Started()) return Fail(platform, "cannot start the pty echo floor");
    tap.TakeSamples();
    const auto pace = std::chrono::milliseconds(settings.paceMs);
    auto lastReport = Clock::now() - pace;
    auto keyEvent = [&](const char* verb, int key) {
        std::this_thread::sleep_until(lastReport + pace / 2);
        if (!floor.Sample()) return false;
        std::this_thread::sleep_until(lastReport + pace);
        lastReport = Clock::now();
        return KeyThrough(sim, tap, verb, key);
    };
    for (int i = 0; i < settings.keys; ++i) {
        const int key = PlainKey(i);
        if (!keyEvent("press", key) || !keyEvent("release", key))
            return Fail(platform, ("key " + std::to_string(key) + " got no answer").c_str());
        sim.Lines();
    }
    run.floor = floor.Times();
    for (const KeySample& s : tap.TakeSamples()) {
        if (s.stampDoubtful) ++run.doubtful;
        if (s.echoMs < 0 || s.stampDoubtful) continue;
        (s.state == 0 ? run.pressEcho : run.releaseEcho).push_back(s.echoMs);
        (s.state == 0 ? run.pressEchoLine : run.releaseEchoLine).push_back(s.echoLineBytes);
        run.allEcho.push_back(s.echoMs);
        if (s.ackMs >= 0) run.ack.push_back(s.ackMs);
        run.reportLine.push_back(s.reportLineBytes);
    }

    // Idle: link up, no keys.
    ProcFigures idleFrom, idleTo;
    ReadProcFigures(station.Pid(), idleFrom);
    const uint64_t idleFramesFrom = tap.framesToStation + tap.framesFromStation;
    std::this_thread::sleep_for(std::chrono::seconds(settings.idleSeconds));
    ReadProcFigures(station.Pid(), idleTo);
    run.idleFrames = tap.framesToStation + tap.framesFromStation - idleFramesFrom;
    run.idleCpu = idleTo.cpuSeconds - idleFrom.cpuSeconds;
    run.idleWakeUps = idleTo.voluntarySwitches - idleFrom.voluntarySwitches;

    // Memory after many frames: presses and releases, as fast as the link takes them, twice over.
    auto framesThrough = [&](uint64_t wanted) {
        for (long i = 0; tap.framesToStation < wanted; ++i) {
            const int key = PlainKey(i);
            if (!KeyThrough(sim, tap, "press", key) || !KeyThrough(sim, tap, "release", key)) return false;
            if (i % 64 == 0) sim.Lines();
            if (i % 1024 == 0) tap.TakeSamples();
        }
        return true;
    };
    const auto floodFrom = Clock::now();
    const uint64_t floodFramesFrom = tap.framesToStation;
    for (uint64_t stage = 1; stage <= 3; ++stage) {
        if (!framesThrough(framesAtStart + stage * static_cast<uint64_t>(settings.frames)))
            return Fail(platform, "the link stalled under the frames for the memory figure");
        if (stage == 3) break;
        ReadProcFigures(station.Pid(), run.atStage[stage - 1]);
        run.framesAtStage[stage - 1] = tap.framesToStation - framesAtStart;
    }
    run.floodSeconds = std::chrono::duration<double>(Clock::now() - floodFrom).count();
    run.floodRate = static_cast<double>(tap.framesToStation - floodFramesFrom) / run.floodSeconds;
    tap.TakeSamples();
    ReadProcFigures(station.Pid(), run.atEnd);
    run.framesReceived = tap.framesToStation - framesAtStart;
    station.Stop();
    sim.Stop();
    tap.Stop();

    // A far end that floods it with link requests and reads nothing.
    ChildStation flooded;
    StartupFigure shown;
    if (!flooded.Start(stationDir.string(), platform, display) || !ReadShown(flooded, shown))
        return Fail(platform, "the station did not show its window for the flood");
    std::this_thread::sleep_for(300ms);
    const bool floodOk = FloodWithoutReading(flooded.Pid(), master, settings.floodSeconds, run.unread);
    flooded.Stop();
    for (char buffer[4096];
         fcntl(master, F_SETFL, O_NONBLOCK) == 0 && read(master, buffer, sizeof buffer) > 0;) {
    }
    fcntl(master, F_SETFL, 0);
    return floodOk || Fail(platform, "the station was gone during the flood");
}

double LineMsOf(const PlatformRun& run) {
    return (Summarise(run.reportLine).median + Summarise(run.pressEchoLine).median) * LineMsPerByte;
}

void PrintRun(const Settings& settings, const PlatformRun& run) {
    std::printf("\n=== platform %s ===\n", run.platform.c_str());
    std::printf("Start-up, %d runs (time since the fork):\n", settings.startups);
    PrintSummary("main() entered", run.toMain);
    PrintSummary("application object made", run.toApp);
    PrintSummary("CreateStation done", run.toCreated);
    PrintSummary("main window first painted", run.toPaint);

    const Summary rl = Summarise(run.reportLine), el = Summarise(run.pressEchoLine),
                  rel = Summarise(run.releaseEchoLine);
    const double lineMs = LineMsOf(run);
    std::printf("Key reports, %d presses and %d releases, %d ms apart or more (last byte of the report "
                "written -> first byte read):\n",
                settings.keys, settings.keys, settings.paceMs);
    PrintSummary("echo of a press (\"Key N\")", run.pressEcho);
    PrintSummary("echo of a release (\" \")", run.releaseEcho);
    PrintSummary("echo, all", run.allEcho);
    PrintSummary("link acknowledge, all", run.ack);
    PrintSummary("pty echo floor, between the reports", run.floor);
    std::printf("  %d sample(s) left out: the relay lost the processor while writing the report\n",
                run.doubtful);
    std::printf("  line time at 19200 baud: key report %.0f bytes = %.2f ms, press echo %.0f bytes = %.2f ms "
                "(release echo %.0f bytes = %.2f ms); report and press echo together %.2f ms\n",
                rl.median, rl.median * LineMsPerByte, el.median, el.median * LineMsPerByte, rel.median,
                rel.median * LineMsPerByte, lineMs);

    std::printf("Idle, link up, no keys, %d s:\n", settings.idleSeconds);
    std::printf("  processor time %.3f s (%.3f%% of one core), %ld wake-ups (%.1f a second), %llu frames on "
                "the line\n",
                run.idleCpu, 100.0 * run.idleCpu / settings.idleSeconds, run.idleWakeUps,
                static_cast<double>(run.idleWakeUps) / settings.idleSeconds,
                static_cast<unsigned long long>(run.idleFrames));

    std::printf("Memory:\n");
    std::printf("  resident with the link up:         %6ld KiB\n", run.atStart.rssKiB);
    for (int stage = 0; stage < 2; ++stage)
        std::printf("  resident after %llu frames received: %6ld KiB\n",
                    static_cast<unsigned long long>(run.framesAtStage[stage]), run.atStage[stage].rssKiB);
    std::printf("  resident after %llu frames received: %6ld KiB (peak %ld KiB), %.1f s, %.0f frames/s\n",
                static_cast<unsigned long long>(run.framesReceived), run.atEnd.rssKiB, run.atEnd.peakRssKiB,
                run.floodSeconds, run.floodRate);
    std::printf("  processor time of the station over the whole run: %.2f s\n", run.atEnd.cpuSeconds);
    std::printf(
        "  a far end writing %llu link requests in %d s and reading nothing: resident %ld KiB before, "
        "%ld KiB after (peak %ld KiB)\n",
        static_cast<unsigned long long>(run.unread.requestsWritten), settings.floodSeconds,
        run.unread.before.rssKiB, run.unread.after.rssKiB, run.unread.after.peakRssKiB);
}

// The goals as ratios, every figure from this one run.
void PrintComparison(const Settings& settings, const std::vector<PlatformRun>& runs) {
    std::printf("\n=== side by side ===\n");
    std::printf("%-10s %9s %9s %12s %12s %11s %11s %9s %9s %9s %11s\n", "platform", "median", "p99",
                "floor median", "floor p99", "own median", "own p99", "own/line", "p99/line", "idle CPU",
                "RSS growth");
    for (const PlatformRun& run : runs) {
        const Summary e = Summarise(run.pressEcho), f = Summarise(run.floor);
        const double lineMs = LineMsOf(run);
        const double ownMedian = e.median - f.median, ownP99 = e.p99 - f.p99;
        std::printf(
            "%-10s %6.3f ms %6.3f ms %9.3f ms %9.3f ms %8.3f ms %8.3f ms %8.2f%% %8.2f%% %8.3f%% %7ld KiB\n",
            run.platform.c_str(), e.median, e.p99, f.median, f.p99, ownMedian, ownP99,
            100.0 * ownMedian / lineMs, 100.0 * ownP99 / lineMs, 100.0 * run.idleCpu / settings.idleSeconds,
            run.atEnd.rssKiB - run.atStage[1].rssKiB);
    }
    std::printf("(the press echo; floor = the pty echo between the same reports; own = less the floor; line "
                "= %.2f ms, the report and its echo at 19200 baud; "
                "RSS growth over the last %ld of three runs of frames)\n",
                runs.empty() ? 0.0 : LineMsOf(runs.front()), settings.frames);
    if (runs.size() >= 2) {
        const Summary a = Summarise(runs[0].pressEcho), b = Summarise(runs[1].pressEcho);
        const Summary fa = Summarise(runs[0].floor), fb = Summarise(runs[1].floor);
        std::printf("%s / %s: median %.2f x, p99 %.2f x", runs[1].platform.c_str(), runs[0].platform.c_str(),
                    b.median / a.median, b.p99 / a.p99);
        // Less the floor only where both stand above it: below it the station's share is lost in the noise.
        if (a.median > fa.median && b.median > fb.median)
            std::printf("; own median %.2f x", (b.median - fb.median) / (a.median - fa.median));
        if (a.p99 > fa.p99 && b.p99 > fb.p99)
            std::printf("; own p99 %.2f x", (b.p99 - fb.p99) / (a.p99 - fa.p99));
        std::printf("\n");
    }
}

// The first jig's key latency and the station's idle processor time, with jigs jigs in the
// station; the jigs after the first each have a simulator of their own that, while the first's
// keys are timed, sends key reports at line rate.
struct JigsRun {
    int jigs = 1;
    std::vector<double> echo;
    int doubtful = 0;
    uint64_t otherReports = 0;
    double idleCpu = 0;
    long idleWakeUps = 0;
};

bool RunJigs(const Settings& settings, const fs::path& root, int master, const std::string& ptyName, int jigs,
             JigsRun& run) {
    run.jigs = jigs;
    const std::string name = "jigs-" + std::to_string(jigs);
    const fs::path stationDir = root / ("station-" + name);
    MakeStationDir(stationDir, ptyName);
    std::vector<std::unique_ptr<UnitSimProcess>> others;
    if (jigs > 1) {
        std::string kept = "[jigs]\nsize=" + std::to_string(jigs - 1) + "\n";
        for (int n = 2; n <= jigs; ++n) {
            const fs::path simDir = root / (name + "-sim-" + std::to_string(n));
            fs::create_directories(simDir);
            others.push_back(std::make_unique<UnitSimProcess>(simDir.string(),
                                                              std::vector<std::string>{"--model", "larch"}));
            if (!others.back()->Start()) return Fail(name, others.back()->Error().c_str());
            const fs::path link = stationDir / ("COM" + std::to_string(n));
            fs::remove(link);
            fs::create_symlink(others.back()->DevicePath(), link);
            kept += std::to_string(n - 1) + "\\ComPort=" + std::to_string(n) + "\n";
        }
        FILE* file = std::fopen((stationDir / JigsFileName).c_str(), "w");
        if (!file) return Fail(name, "cannot write the jig file");
        std::fputs(kept.c_str(), file);
        std::fclose(file);
    }
    const fs::path simDir = root / (name + "-sim-1");
    fs::create_directories(simDir);
    UnitSimProcess sim(simDir.string(), {"--model", "larch"});
    if (!sim.Start()) return Fail(name, sim.Error().c_str());
    const int simFd = OpenRaw(sim.DevicePath());
    if (simFd < 0) return Fail(name, "cannot open the simulator's pty");
    LineTap tap(master, simFd);
    tap.Start();
    struct CloseAtEnd {
        LineTap& tap;
        int fd;
        ~CloseAtEnd() {
            tap.Stop();
            close(fd);
        }
    } closeAtEnd{tap, simFd};

    ChildStation station;
    StartupFigure shown;
    if (!station.Start(stationDir.string()) || !ReadShown(station, shown) || !sim.WaitForLine("LINK UP", 20s))
        return Fail(name, "the first jig's link did not come up");
    for (auto& other : others)
        if (!other->WaitForLine("LINK UP", 20s)) return Fail(name, "another jig's link did not come up");
    if (!WaitUntil([&] { return sim.CountLines("RX ") >= 4; }, 10s))
        return Fail(name, "the identity report got no answers");
    std::this_thread::sleep_for(300ms);

    // The other jigs' units: a key report each every line time of a report and its echo.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        const auto pace = std::chrono::milliseconds(std::max(settings.paceMs, 1));
        auto next = Clock::now();
        for (long i = 0; !stop; ++i) {
            next += pace;
            std::this_thread::sleep_until(next);
            for (auto& other : others) {
                other->Send(std::string(i % 2 == 0 ? "press " : "release ") +
                            std::to_string(PlainKey(i / 2)));
                if (i % 32 == 0) other->TakeLines();
            }
            run.otherReports += others.size();
        }
    });
    tap.TakeSamples();
    const auto pace = std::chrono::milliseconds(settings.paceMs);
    auto lastReport = Clock::now() - pace;
    bool keysOk = true;
    for (int i = 0; i < settings.keys && keysOk; ++i) {
        const int key = PlainKey(i);
        for (const char* verb : {"press", "release"}) {
            std::this_thread::sleep_until(lastReport + pace);
            lastReport = Clock::now();
            if (!KeyThrough(sim, tap, verb, key)) keysOk = false;
        }
        sim.TakeLines();
    }
    stop = true;
    feeder.join();
    if (!keysOk) return Fail(name, "a key got no answer");
    for (const KeySample& s : tap.TakeSamples()) {
        if (s.stampDoubtful) ++run.doubtful;
        if (s.echoMs >= 0 && !s.stampDoubtful) run.echo.push_back(s.echoMs);
    }
    for (auto& other : others)
        other->TakeLines();

    // Idle: every link up, no keys.
    std::this_thread::sleep_for(500ms);
    ProcFigures from, to;
    ReadProcFigures(station.Pid(), from);
    std::this_thread::sleep_for(std::chrono::seconds(settings.idleSeconds));
    ReadProcFigures(station.Pid(), to);
    run.idleCpu = to.cpuSeconds - from.cpuSeconds;
    run.idleWakeUps = to.voluntarySwitches - from.voluntarySwitches;
    station.Stop();
    return true;
}

int MeasureJigs(const Settings& settings) {
    char dirTemplate[] = "/tmp/velmar-latency-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const fs::path root = dirTemplate;
    int master = -1, slave = -1;
    char ptyName[256] = {};
    if (openpty(&master, &slave, ptyName, nullptr, nullptr) != 0) return 1;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    std::printf("velmar-latency --jigs: offscreen, %d keys, reports every %d ms, idle %d s\n", settings.keys,
                settings.paceMs, settings.idleSeconds);
    std::fflush(stdout);
    JigsRun alone, four;
    const bool ok = RunJigs(settings, root, master, ptyName, 1, alone) &&
                    RunJigs(settings, root, master, ptyName, MostJigs, four);
    close(master);
    close(slave);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!ok) return 1;

    const Summary a = Summarise(alone.echo), b = Summarise(four.echo);
    std::printf("\nkey report to echo on the first jig (ms)      one jig alone    first of %d jigs\n",
                MostJigs);
    std::printf("  samples                                   %10zu  %18zu\n", alone.echo.size(),
                four.echo.size());
    std::printf("  median                                    %10.3f  %18.3f\n", a.median, b.median);
    std::printf("  p99                                       %10.3f  %18.3f\n", a.p99, b.p99);
    std::printf("  max                                       %10.3f  %18.3f\n", a.max, b.max);
    std::printf("  stamps left out (relay held up)           %10d  %18d\n", alone.doubtful, four.doubtful);
    std::printf("  key reports to the other jigs meanwhile   %10d  %18llu\n", 0,
                static_cast<unsigned long long>(four.otherReports));
    std::printf("  p99 with %d jigs / p99 alone: %.2f x (goal: at most 1.5 x)\n", MostJigs,
                a.p99 > 0 ? b.p99 / a.p99 : 0.0);
    const double seconds = settings.idleSeconds > 0 ? settings.idleSeconds : 1;
    const double cpuAlone = 100.0 * alone.idleCpu / seconds, cpuFour = 100.0 * four.idleCpu / seconds;
    std::printf("\nidle, every link up, no keys (%d s)          one jig alone    %d jigs\n",
                settings.idleSeconds, MostJigs);
    std::printf("  processor, %% of a core                    %10.3f  %18.3f\n", cpuAlone, cpuFour);
    std::printf("  processor a jig, %% of a core              %10.3f  %18.3f\n", cpuAlone,
                cpuFour / MostJigs);
    std::printf("  each jig beyond the first, %% of a core    %10s  %18.3f\n", "",
                (cpuFour - cpuAlone) / (MostJigs - 1));
    std::printf("  wake-ups a second                         %10.1f  %18.1f\n",
                static_cast<double>(alone.idleWakeUps) / seconds,
                static_cast<double>(four.idleWakeUps) / seconds);
    return 0;
}

int Measure(const Settings& settings) {
    char dirTemplate[] = "/tmp/velmar-latency-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 1;
    const fs::path root = dirTemplate;

    int master = -1, slave = -1;
    char ptyName[256] = {};
    if (openpty(&master, &slave, ptyName, nullptr, nullptr) != 0) return 1;
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    MakeStationDir(root / "station", ptyName);

    XServer x;
    std::vector<std::pair<std::string, std::string>> platforms = {{"offscreen", ""}};
    if (settings.x) {
        if (x.Start())
            platforms.emplace_back("xcb", x.Display());
        else
            std::printf("velmar-latency: no X server (%s): offscreen only\n", x.Error().c_str());
    }
    std::printf("velmar-latency: station in %s, COM1 -> %s; platforms:", (root / "station").c_str(), ptyName);
    for (const auto& [platform, display] : platforms)
        std::printf(" %s%s%s", platform.c_str(), display.empty() ? "" : " on Xvfb ", display.c_str());
    std::printf("\n");
    std::fflush(stdout);

    std::vector<PlatformRun> runs;
    bool ok = true;
    for (const auto& [platform, display] : platforms) {
        runs.emplace_back();
        if (!RunOnPlatform(settings, root, master, platform, display, runs.back())) {
            ok = false;
            break;
        }
    }
    x.Stop();
    close(master);
    close(slave);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!ok) return 1;

    for (const PlatformRun& run : runs)
        PrintRun(settings, run);
    PrintComparison(settings, runs);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--station") == 0) return RunStationChild(argc, argv);
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (settings.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (settings.version) {
        std::printf("velmar-latency %s\n", VELMAR_VERSION);
        return 0;
    }
    return settings.jigs ? MeasureJigs(settings) : Measure(settings);
}
