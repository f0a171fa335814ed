/*
 * Runs Xvfb as a child process and learns its display number through a pipe. Start() finds the
 * program, forks, and waits for one line of text, which becomes the display name. Stop() ends and
 * reaps the child, and serves the destructor and a failed start alike.
 */
#include "XServer.h"

#include "ReapChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

std::string XServer::FindXvfb() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

XServer::~XServer() {
    Stop();
}

bool XServer::Start() {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        error = "no Xvfb on the PATH";
        return false;
    }
    int fds[2];
    // Both ends close on exec; the copy made with dup() lacks that flag and is the one Xvfb
    // inherits.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        // The display number comes back on this descriptor, which must survive the exec.
        const int out = dup(fds[1]);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(out);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when the exec failed; the exit closes the pipe, and the parent's read ends.
        _exit(127);
    }
    // With its own write end open, the parent would not see end of file if Xvfb died, and would
    // wait out the 20 seconds.
    close(fds[1]);
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may arrive in pieces, so it counts only once its newline is there: "7" and a
    // newline give ":7".
    while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[64];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    const size_t newline = got.find('\n');
    if (newline == std::string::npos || newline == 0) {
        error = "Xvfb did not name its display";
        Stop();
        return false;
    }
    display = ":" + got.substr(0, newline);
    return true;
}

void XServer::Stop() {
    // Makes a second call harmless, and keeps -1 from kill(), where it would mean every process
    // that may be signalled.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    ReapChild(pid, std::chrono::seconds(5));
    pid = -1;
}
