/*
 * Times a bare round trip over a pty between this process and a forked child. The constructor sets
 * up the pty and the child, which stays in Echo(); Sample() then writes one report and waits for
 * the full echo. Nothing marks the end of a message: both sides count bytes, using the two sizes
 * given to the constructor.
 */
#include "PtyEchoFloor.h"

#include "LineTap.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// Reads whole reports from fd and answers each; ends when the far end closes.
[[noreturn]] void Echo(int fd, int reportBytes, int echoBytes) {
    std::vector<uint8_t> answer(static_cast<size_t>(echoBytes), 0x55);
    uint8_t buffer[512];
    int have = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) _exit(0);
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) _exit(0);
        // A read may hold part of a report or several: with 19-byte reports, 40 bytes bring two
        // answers and leave 2 counted towards the next.
        for (have += static_cast<int>(n); have >= reportBytes; have -= reportBytes)
            if (!WriteAll(fd, answer.data(), answer.size())) _exit(0);
    }
}

// Asks for no more than is still due. The 5 seconds apply to each wait, not to the whole echo.
bool ReadExactly(int fd, int count, Clock::time_point* firstAt) {
    uint8_t buffer[512];
    for (int got = 0; got < count;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, static_cast<size_t>(count - got)));
        if (n <= 0) return false;
        if (got == 0 && firstAt) *firstAt = Clock::now();
        got += static_cast<int>(n);
    }
    return true;
}
} // namespace

PtyEchoFloor::PtyEchoFloor(int report, int echo) : reportBytes(report), echoBytes(echo) {
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios tio{};
    tcgetattr(slave, &tio);
    // Without raw mode the terminal layer would echo the report itself and hold input back until a
    // newline.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    const pid_t parent = getpid();
    child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; a changed parent pid
        // shows it.
        if (getppid() != parent) _exit(127);
        close(master);
        Echo(slave, reportBytes, echoBytes);
    }
    close(slave);
}

PtyEchoFloor::~PtyEchoFloor() {
    if (master >= 0) close(master);
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
}

bool PtyEchoFloor::Sample() {
    if (child <= 0) return false;
    const std::vector<uint8_t> report(static_cast<size_t>(reportBytes), 0xAA);
    const Clock::time_point writing = Clock::now();
    if (!WriteAll(master, report.data(), report.size())) return false;
    const Clock::time_point written = Clock::now();
    Clock::time_point first;
    // The echo is read to its end, or its rest would pass for the first byte of the next sample.
    if (!ReadExactly(master, echoBytes, &first)) return false;
    // A slow write drops the time but still returns true, so Times() may hold fewer entries than
    // there were successful calls.
    if (std::chrono::duration<double, std::milli>(written - writing).count() <= 0.05)
        times.push_back(std::chrono::duration<double, std::milli>(first - written).count());
    return true;
}
