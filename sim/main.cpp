// velmar-unitsim: plays an Aspen, Birch, Cedar or Larch on a pseudo-terminal (or a given device)
// for the station. Commands on standard input (and from --script), one event a line on standard
// output. See docs/unit-simulator.md.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "sim/Options.h"
#include "sim/SerialLine.h"
#include "sim/Simulator.h"

namespace {

// Plays the unit in one thread: a poll loop hands bytes from the serial line, and commands from
// the script and standard input, to the simulator, whose answers leave through ProgramOutput. Each
// turn first lets the simulator act on the time, then waits for input, room to write, the next
// deadline or a stop signal. The signal handler shares only this flag with the loop. Stop signals
// are blocked before the line is opened, and the READY line is printed before any command is
// handed over. Leaving the loop removes the link and then drains the output.
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Monotonic, so setting the wall clock does not shift deadlines. 12 s and 345678901 ns give 12345.
uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Standard output. When it is a pipe it is made non-blocking and what the reader has not taken yet
// waits here, so a test that reads late never stalls the link; past the bound lines are counted
// and reported once the reader catches up.
class ProgramOutput : public unitsim::SimulatorOutput {
  public:
    // The line is held by reference and must outlive this object. Only a pipe becomes
    // non-blocking; a terminal or regular file keeps its mode.
    explicit ProgramOutput(unitsim::SerialLine& line) : line_(line) {
        struct stat st {};
        if (fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode))
            fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    }
    void WriteLine(const unitsim::Bytes& bytes) override { line_.Write(bytes); }
    void Print(const std::string& text) override {
        // The 1 is the newline. A line that does not fit is dropped whole, so the reader never
        // gets part of one.
        if (pending_.size() + text.size() + 1 > kMaxPending) {
            ++lost_;
            return;
        }
        pending_ += text;
        pending_ += '\n';
        Flush();
    }
    // A partial write erases only what was taken. A full pipe leaves the rest for the next
    // POLLOUT; any other failure sets closed_, which ends the main loop.
    void Flush() {
        while (!pending_.empty() && !closed_) {
            const ssize_t n = write(STDOUT_FILENO, pending_.data(), pending_.size());
            if (n > 0) {
                pending_.erase(0, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
                    closed_ = true; // the reader has gone
                return;
            }
        }
        if (lost_ > 0 && pending_.empty()) {
            // Zeroed before Print, because Print calls Flush again: with the old count still set,
            // each report would set off another.
            const unsigned long lost = std::exchange(lost_, 0);
            Print("ERROR output: " + std::to_string(lost) + " lines lost while nobody read them");
        }
    }
    // At the end: gives the reader up to two seconds to take the rest.
    void Drain() {
        // 200 waits of at most 10 ms make the two seconds.
        for (int i = 0; i < 200 && !pending_.empty() && !closed_; ++i) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            poll(&p, 1, 10);
            Flush();
        }
    }
    bool HasPending() const { return !pending_.empty() && !closed_; }
    bool Closed() const { return closed_; }

  private:
    static constexpr size_t kMaxPending = 4 * 1024 * 1024;
    unitsim::SerialLine& line_;
    std::string pending_;
    unsigned long lost_ = 0;
    bool closed_ = false;
};

// Splits standard input into lines as it arrives.
class LineSplitter {
  public:
    // A piece without its newline stays for the next call: "sho" and then "w\n" give one line,
    // "show".
    template <typename F> void Add(const char* data, size_t size, F&& onLine) {
        buffer_.append(data, size);
        for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
            std::string l = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            onLine(l);
        }
        // Complete lines are already taken out, so only the unfinished tail is measured.
        if (buffer_.size() > kMaxLine) buffer_.clear(); // no command is that long
    }
    // A last line that ends without a newline still counts as a command.
    template <typename F> void Finish(F&& onLine) {
        if (!buffer_.empty()) onLine(buffer_);
        buffer_.clear();
    }

  private:
    static constexpr size_t kMaxLine = 64 * 1024;
    std::string buffer_;
};

} // namespace

int main(int argc, char** argv) {
    unitsim::Options options;
    if (const auto error = unitsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::fprintf(stderr, "velmar-unitsim: %s\n%s", error->c_str(), unitsim::kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(unitsim::kUsage, stdout);
        return 0;
    }
    std::vector<std::string> script;
    // Read in full before the line is opened, so an unreadable script ends the program with no
    // link made.
    if (!options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            std::fprintf(stderr, "velmar-unitsim: cannot read script %s: %s\n", options.script.c_str(),
                         std::strerror(errno));
            return 2;
        }
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            script.push_back(l);
        }
    }

    // Stop signals are blocked except inside ppoll(), so none is lost between the check and the wait.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stopSet;
    sigemptyset(&stopSet);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(s, &action, nullptr);
        sigaddset(&stopSet, s);
    }
    // Writing to a closed pipe then fails with an error instead of killing the process, so Flush
    // can set closed_ and the link is still removed.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t waitMask;
    // waitMask keeps the mask from before the block; ppoll() puts it back just for the wait.
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);

    std::string error;
    std::unique_ptr<unitsim::SerialLine> line = options.port.empty()
                                                    ? unitsim::SerialLine::CreatePty(options.link, error)
                                                    : unitsim::SerialLine::OpenDevice(options.port, error);
    if (!line) {
        std::fprintf(stderr, "velmar-unitsim: %s\n", error.c_str());
        return 1;
    }

    // Declared after the line and before the simulator, so destruction in reverse order keeps both
    // references valid.
    ProgramOutput output(*line);
    unitsim::Simulator sim(options, output);
    output.Print(std::string("READY ") + unitsim::ModelName(options.model) + " " + line->DevicePath() + " " +
                 (line->LinkName().empty() ? "-" : line->LinkName()));
    for (const std::string& l : script)
        sim.AddCommand(l, NowMs());

    bool stdinOpen = true;
    LineSplitter stdinLines;
    uint64_t lineBackoffUntil = 0; // a device whose other side has gone is retried every 100 ms
    uint8_t buffer[4096];
    while (!stopSignal && !sim.QuitRequested() && !output.Closed()) {
        uint64_t now = NowMs();
        sim.Tick(now);
        // A quit carried out in Tick must not sit through another wait.
        if (sim.QuitRequested()) break;

        int timeoutMs = 1000;
        // A deadline already past gives 0, as the unsigned difference would wrap. At 5000, a
        // deadline of 5250 waits 250 ms and one of 9000 waits 1000.
        if (const auto deadline = sim.NextDeadline())
            timeoutMs = *deadline <= now ? 0 : static_cast<int>(std::min<uint64_t>(*deadline - now, 1000));
        pollfd fds[3];
        nfds_t count = 0;
        // During the backoff the descriptor is left out, since a hang-up would be reported at once
        // each time and the loop would spin.
        const bool lineWatched = now >= lineBackoffUntil;
        if (lineWatched) {
            // POLLOUT is asked for only with bytes waiting; a writable line would otherwise end
            // every wait immediately.
            fds[count++] = {line->Fd(), static_cast<short>(POLLIN | (line->HasPending() ? POLLOUT : 0)), 0};
        } else {
            timeoutMs = std::min<int>(timeoutMs, static_cast<int>(lineBackoffUntil - now));
        }
        // Positions shift with what is watched: standard input is entry 1 beside the line, entry 0
        // without it.
        const nfds_t stdinIndex = count;
        const bool stdinWatched = stdinOpen;
        if (stdinWatched) fds[count++] = {STDIN_FILENO, POLLIN, 0};
        const nfds_t stdoutIndex = count;
        const bool stdoutWatched = output.HasPending();
        if (stdoutWatched) fds[count++] = {STDOUT_FILENO, POLLOUT, 0};

        const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        const int ready = ppoll(fds, count, &timeout, &waitMask);
        if (ready < 0) {
            // The loop condition then looks at stopSignal; revents holds no results after a failed
            // call.
            if (errno == EINTR) continue;
            std::fprintf(stderr, "velmar-unitsim: poll: %s\n", std::strerror(errno));
            break;
        }
        // The wait may have lasted a second, so the time is taken afresh for the received bytes
        // and the backoff.
        now = NowMs();
        if (lineWatched && fds[0].revents) {
            if (fds[0].revents & POLLOUT) line->WritePending();
            // POLLHUP and POLLERR arrive unasked; reading on them lets a negative result start the
            // backoff.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const long n = line->Read(buffer, sizeof buffer);
                if (n > 0)
                    sim.OnLineBytes(buffer, static_cast<size_t>(n), now);
                else if (n < 0)
                    lineBackoffUntil = now + 100;
            }
        }
        if (stdoutWatched && fds[stdoutIndex].revents) output.Flush();
        if (stdinWatched && fds[stdinIndex].revents) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            auto run = [&](const std::string& l) { sim.AddCommand(l, NowMs()); };
            if (n > 0) {
                stdinLines.Add(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n), run);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of input: keep playing the unit until quit or a signal.
                stdinLines.Finish(run);
                // No longer polled, as a descriptor at end of input is always ready.
                stdinOpen = false;
            }
        }
    }
    // Done before Drain, so the link does not linger while a slow reader catches up.
    line->RemoveLink();
    output.Drain();
    return 0;
}
