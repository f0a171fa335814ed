// velmar-soak: the station under faults, with figures (its options: kUsage below, or --help).
#include "FaultRuns.h"
#include "KeySoak.h"

#include "platform/VelmarApplication.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Printed by --help on stdout and after a bad option on stderr. The option chain in main has to be
// kept in step with it by hand, and so do the exit statuses: Soak, Pull and Noise return 0 or 1,
// and main itself returns 2.
const char* const kUsage =
    "usage: velmar-soak [--events N] [--minutes M] [--drop P] [--corrupt P] [--dup-ack P] [--ack-echo]\n"
    "                   [--restart P] [--seed N] [--window W]\n"
    "         keys pressed and released at random on a simulated Birch over a faulty line; every\n"
    "         echo checked: none twice, none out of order, every loss heard by the operator\n"
    "       velmar-soak --pull [--cpu-ms MS]   the simulator killed mid-test, then started again\n"
    "       velmar-soak --noise SECONDS        random bytes on the line at the pty's full rate\n"
    "       velmar-soak --version              the program's version\n"
    "the faults (--drop, --corrupt, --dup-ack, --ack-echo, --restart, --seed) are the simulator's own:\n"
    "see docs/unit-simulator.md\n"
    "exit status 0 when the rule held, 1 when it did not, 2 for bad options\n";

// Soak calls this twice with different labels, so the ledger's figures and those from matching by
// text alone come out in the same layout and can be compared field by field.
void PrintEchoes(const char* what, const EchoFigures& f) {
    std::printf(
        "%s: sent %llu, echoes at the unit %llu, duplicates %llu, out of order %llu, lost %llu "
        "(heard at the station %llu, never reached the station %llu; reports the unit gave up %llu)\n",
        what, static_cast<unsigned long long>(f.sent), static_cast<unsigned long long>(f.delivered),
        static_cast<unsigned long long>(f.duplicates), static_cast<unsigned long long>(f.outOfOrder),
        static_cast<unsigned long long>(f.lost), static_cast<unsigned long long>(f.lostAccounted),
        static_cast<unsigned long long>(f.lostAtUnit), static_cast<unsigned long long>(f.givenUpByUnit));
    // Stdout is fully buffered when it goes to a file or a pipe, so the flush puts these figures
    // out even if the program dies later.
    std::fflush(stdout);
}

// printf converts none of its variable arguments, and uint64_t is unsigned long on some platforms,
// so each value needs this cast to match %llu.
unsigned long long U(uint64_t n) {
    return static_cast<unsigned long long>(n);
}

// Resident memory, and what of it the soak's ledgers and the station's trace log account for.
void PrintMemory(const MemoryFigures& start, const MemoryFigures& end, uint64_t mostRecords) {
    // Both values are made signed before the subtraction, so a figure that shrank prints as
    // negative: 500 to 480 KiB gives -20, where the unsigned difference would wrap to a huge
    // number.
    auto grown = [](uint64_t from, uint64_t to) {
        return static_cast<long long>(to) - static_cast<long long>(from);
    };
    std::printf("resident memory %llu KiB at start, %llu KiB at end (%+lld KiB); of which:\n",
                U(start.residentKiB), U(end.residentKiB), grown(start.residentKiB, end.residentKiB));
    std::printf("  the soak's ledgers %llu KiB at start, %llu KiB at end "
                "(%llu records held; at most %llu at once)\n",
                U(start.ledgerKiB), U(end.ledgerKiB), U(end.ledgerRecords), U(mostRecords));
    std::printf("  the station's trace log: its text ring %llu KiB, resident whole from the start (%llu KiB "
                "of it written with lines), %llu lines kept of %llu traced; the monitor's list %llu lines\n",
                U(end.traceTextKiB), U(end.traceTextWrittenKiB), U(end.traceLinesKept),
                U(end.traceLinesTraced), U(end.monitorRows));
    std::printf(
        "  the rest, the station itself with Qt and the allocator: %lld KiB at start, %lld KiB at end "
        "(%+lld KiB)\n",
        static_cast<long long>(start.RestKiB()), static_cast<long long>(end.RestKiB()),
        static_cast<long long>(end.RestKiB() - start.RestKiB()));
    // Here the helper gives heap less ledgers at one moment, not growth over time. With a heap of
    // 5000 KiB and ledgers of 300 at the start, then 5200 and 400 at the end, the line shows 4700,
    // 4800 and +100, though the heap itself rose by 200.
    const long long heapStart = grown(start.ledgerKiB, start.heapInUseKiB);
    const long long heapEnd = grown(end.ledgerKiB, end.heapInUseKiB);
    std::printf("heap in use (mallinfo2) %llu KiB at start, %llu KiB at end; less the ledgers %lld KiB, "
                "%lld KiB (%+lld KiB)\n",
                U(start.heapInUseKiB), U(end.heapInUseKiB), heapStart, heapEnd, heapEnd - heapStart);
}

int Soak(const KeySoakOptions& options) {
    const KeySoakResult r = RunKeySoak(options);
    // A run that never started has no figures worth printing, and returning here also keeps it
    // away from the division by r.seconds below. The status is 1, the same as for a broken rule.
    if (!r.started) {
        std::printf("soak could not start: %s\n", r.error.c_str());
        return 1;
    }
    PrintEchoes("events", r.echoes);
    PrintEchoes("matched by echo text alone", r.byTextAlone);
    for (const std::string& loss : r.unheardLosses)
        std::printf("not heard: %s\n", loss.c_str());
    // The list of lines may be shorter than the count, since the ledger caps its lines. With 130
    // unheard losses and 100 lines this prints 30 more. The comparison also keeps the unsigned
    // subtraction from wrapping.
    if (r.unheard > r.unheardLosses.size())
        std::printf("not heard: %llu more\n", U(r.unheard - r.unheardLosses.size()));
    std::printf("full link resets %llu, transfers lost %llu, lost-message notices %llu, beeps heard %llu\n",
                static_cast<unsigned long long>(r.fullLinkResets),
                static_cast<unsigned long long>(r.transfersLost),
                static_cast<unsigned long long>(r.lostNotices), static_cast<unsigned long long>(r.beeps));
    std::printf("of the resets, credit stalls %llu; set-ups the unit started again %llu\n",
                static_cast<unsigned long long>(r.creditStalls),
                static_cast<unsigned long long>(r.setUpRestarts));
    std::printf("events still queued or in flight at the station at the end (counted lost) %llu\n",
                static_cast<unsigned long long>(r.waitingAtEnd));
    // Integer division gives the full rounds of 256 sequence numbers: 255 transfers print 0 wraps,
    // 600 print 2.
    std::printf("station transfers %llu (its sequence numbers wrapped %llu times)\n",
                static_cast<unsigned long long>(r.stationTransfers),
                static_cast<unsigned long long>(r.stationTransfers / 256));
    if (!r.unitStats.empty()) std::printf("unit: %s\n", r.unitStats.c_str());
    PrintMemory(r.memoryStart, r.memoryEnd, r.ledgerMostRecords);
    std::printf("%.1f s, %.1f events/s\n", r.seconds, static_cast<double>(r.echoes.sent) / r.seconds);
    // Holds() decides both the printed verdict and the exit status, so a script can rely on
    // either.
    std::printf("rule %s\n", r.Holds() ? "held" : "BROKEN");
    return r.Holds() ? 0 : 1;
}

int Pull(int cpuMs) {
    const PulledCableResult r = RunPulledCable(cpuMs);
    std::printf("port closed after the pull: %s\n", r.portClosed ? "yes" : "no");
    std::printf("operator told %llu time(s); message boxes %llu, warnings %llu\n",
                static_cast<unsigned long long>(r.notices), static_cast<unsigned long long>(r.messageBoxes),
                static_cast<unsigned long long>(r.warnings));
    std::printf("CPU %.2f %% over %d ms after the pull\n", r.cpuPercent, r.cpuWindowMs);
    std::printf("Start with the simulator back: link %s, key echo %s\n", r.linkBack ? "up" : "DOWN",
                r.keyAfter ? "yes" : "no");
    // The error comes after the figures, not instead of them as in Soak and Noise, so what was
    // measured before the failure is still shown. Any error text fails the rule below.
    if (!r.error.empty()) std::printf("error: %s\n", r.error.c_str());
    // The operator must be told exactly once: no notice fails, and so does a second one. One
    // warning is allowed, two are not. Message boxes and the CPU share are printed for the reader
    // but do not affect the verdict.
    const bool ok =
        r.error.empty() && r.portClosed && r.notices == 1 && r.warnings <= 1 && r.linkBack && r.keyAfter;
    std::printf("rule %s\n", ok ? "held" : "BROKEN");
    return ok ? 0 : 1;
}

int Noise(int seconds) {
    const LineNoiseResult r = RunLineNoise(seconds);
    // An error ends the run here, before the rate below divides by r.seconds.
    if (!r.error.empty()) {
        std::printf("error: %s\n", r.error.c_str());
        return 1;
    }
    // The rate is in decimal megabytes: 60,000,000 bytes in 60 s print as 1.00 MB/s.
    std::printf("noise: %llu bytes in %.1f s (%.2f MB/s)\n", static_cast<unsigned long long>(r.noiseBytes),
                r.seconds, static_cast<double>(r.noiseBytes) / r.seconds / 1e6);
    // This line is left open: the loop appends one figure for each sample, and the newline that
    // starts the next printf ends it.
    std::printf("resident memory KiB:");
    for (uint64_t kib : r.residentKiB)
        std::printf(" %llu", static_cast<unsigned long long>(kib));
    std::printf(
        "\nreceiver drops: bad frame check %llu, bad byte after DLE %llu, overlong %llu, ring full %llu\n",
        static_cast<unsigned long long>(r.badFrameCheck), static_cast<unsigned long long>(r.badAfterDle),
        static_cast<unsigned long long>(r.overlong), static_cast<unsigned long long>(r.ringFull));
    std::printf(
        "station kept running: %s; link back with a key echo: %s, %.1f s after the noise; beeps %llu\n",
        r.stillRunning ? "yes" : "no", r.linkBack ? "yes" : "NO", r.recoverySeconds,
        static_cast<unsigned long long>(r.beeps));
    // Only survival and the link's return are judged. Memory, drops, beeps and recovery time are
    // left to the reader, so a slow recovery alone does not fail the run.
    const bool ok = r.stillRunning && r.linkBack;
    std::printf("rule %s\n", ok ? "held" : "BROKEN");
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    KeySoakOptions options;
    // Progress goes to stderr, so that stdout carries only the final report and can be redirected
    // on its own.
    options.progress = [](const EchoFigures& f, const MemoryFigures& m) {
        std::fprintf(
            stderr,
            "... %llu sent, %llu echoed, %llu lost; resident %llu KiB: ledgers %llu, trace text %llu, "
            "rest %lld; heap %llu KiB\n",
            U(f.sent), U(f.delivered), U(f.lost), U(m.residentKiB), U(m.ledgerKiB), U(m.traceTextKiB),
            static_cast<long long>(m.RestKiB()), U(m.heapInUseKiB));
    };
    // When both --pull and --noise are given, the later one wins. Options belonging to another
    // mode are accepted and have no effect.
    enum { SoakMode, PullMode, NoiseMode } mode = SoakMode;
    int cpuMs = 10000;
    int noiseSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches no branch and ends as a bad option
        // with status 2. Where there is a value, ++i consumes it, so it is not read as an option
        // itself.
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("velmar-soak %s\n", VELMAR_VERSION);
            return 0;
        } else if (a == "--pull")
            mode = PullMode;
        else if (a == "--noise" && hasValue)
            mode = NoiseMode, noiseSeconds = std::atoi(argv[++i]);
        else if (a == "--cpu-ms" && hasValue)
            cpuMs = std::atoi(argv[++i]);
        else if (a == "--events" && hasValue)
            options.events = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--drop" && hasValue)
            options.drop = std::atof(argv[++i]);
        else if (a == "--corrupt" && hasValue)
            options.corrupt = std::atof(argv[++i]);
        else if (a == "--dup-ack" && hasValue)
            options.dupAck = std::atof(argv[++i]);
        else if (a == "--restart" && hasValue)
            options.restart = std::atof(argv[++i]);
        else if (a == "--ack-echo")
            options.ackEcho = true;
        else if (a == "--seed" && hasValue)
            options.seed = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (a == "--minutes" && hasValue)
            options.maxSeconds = 60.0 * std::atof(argv[++i]);
        else if (a == "--window" && hasValue)
            options.window = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "velmar-soak: bad option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // Qt chooses its platform plugin while the application object is being built, so this must
    // come before app. With the offscreen plugin the soak runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built only after the options are read, so --help, --version and bad options return without
    // starting Qt. It must live until the chosen run returns.
    VelmarApplication app(argc, argv);
    switch (mode) {
    case PullMode: return Pull(cpuMs);
    case NoiseMode: return Noise(noiseSeconds);
    default: return Soak(options);
    }
}
