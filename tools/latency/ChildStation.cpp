/*
 * Runs a second copy of the current program as a child process and talks to it over two pipes.
 * Start() forks and keeps the parent's pipe ends, ReadLine() cuts the child's output into lines,
 * and Stop() or the destructor closes the pipes and reaps the child.
 */
#include "ChildStation.h"

#include "ReapChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

long long MonotonicNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

ChildStation::~ChildStation() {
    Stop();
}

bool ChildStation::Start(const std::string& workDir, const std::string& platform,
                         const std::string& display) {
    int in[2], out[2];
    // Close-on-exec keeps the child from holding its own copy of in[1], which would stop it from
    // seeing its input end. The copies dup2 makes lack the flag and survive execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    startedAt = MonotonicNowNs();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that ends after prctl; a changed parent id shows
        // it ended before.
        if (getppid() != parent) _exit(127);
        if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0) _exit(127);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        char self[] = "/proc/self/exe";
        char mode[] = "--station";
        std::string platformArg = platform;
        char* argv[] = {self, mode, platformArg.data(), nullptr};
        execv(self, argv);
        _exit(127);
    }
    close(in[0]);
    // While the parent held this end, read would never report end of output.
    close(out[1]);
    inFd = in[1];
    outFd = out[0];
    fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);
    return true;
}

std::optional<std::string> ChildStation::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const size_t newline = partial.find('\n');
        // Bytes past the newline wait for the next call: "a\nb" returns "a" and keeps "b".
        if (newline != std::string::npos) {
            std::string line = partial.substr(0, newline);
            partial.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || outFd < 0) return std::nullopt;
        pollfd p{outFd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(outFd, buffer, sizeof buffer);
        if (n == 0) return std::nullopt;
        if (n > 0) partial.append(buffer, static_cast<size_t>(n));
    }
}

void ChildStation::Stop(std::chrono::milliseconds grace) {
    if (inFd >= 0) close(inFd);
    inFd = -1;
    if (pid > 0) ReapChild(pid, grace);
    pid = -1;
    // Closed after the reaping, so that last writes by the child do not raise SIGPIPE.
    if (outFd >= 0) close(outFd);
    outFd = -1;
}
