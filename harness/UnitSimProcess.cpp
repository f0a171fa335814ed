/*
 * Runs a simulator executable as a child process and talks to it over two pipes, one into its
 * standard input and one from its standard output. Launch forks and starts the child, and waits
 * for its output then go through WaitFor, which scans the stored lines from a shared cursor and
 * calls ReadSome for more. ReadSome alone takes bytes from the output pipe, cutting them into
 * lines and keeping an unfinished tail for the next read. Stop and Kill end and reap the child,
 * then drain its last output before the pipe is closed, so its lines can still be examined
 * afterwards.
 */
#include "UnitSimProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    // The cast truncates, so a remainder of 0.4 ms counts as 0 and the deadline as reached.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Resetting to -1 makes a repeated close harmless; Stop runs again from the destructor, when the
// old number could belong to another open file.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

ScopedTempDir::ScopedTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmar-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy. If it
    // fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

ScopedTempDir::~ScopedTempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string UnitSimProcess::DefaultExecutable() {
    return VELMAR_UNITSIM_PATH;
}

UnitSimProcess::UnitSimProcess(std::string workDir, std::vector<std::string> args, std::string executable)
    : workDir_(std::move(workDir)), args_(std::move(args)), executable_(std::move(executable)) {}

UnitSimProcess::~UnitSimProcess() {
    Stop();
}

std::string UnitSimProcess::LinkPath() const {
    if (linkName_.empty()) return {};
    // An absolute link name replaces workDir_ here, as operator/ does for paths.
    return (std::filesystem::path(workDir_) / linkName_).string();
}

bool UnitSimProcess::Start(Ms timeout) {
    if (!Launch()) return false;
    const auto ready = WaitForLine("READY ", timeout);
    if (!ready) {
        std::error_code ec;
        error_ = "no READY line from " + std::filesystem::absolute(executable_, ec).string() + " within " +
                 std::to_string(timeout.count()) + " ms";
        Stop(Ms(500));
        return false;
    }
    TakeReadyLine(*ready);
    return true;
}

// With a zero timeout WaitForLine scans what is stored, reads once without waiting and scans
// again. Lines it passes are behind the cursor and are not examined by the next call.
bool UnitSimProcess::Ready() {
    if (ready_) return true;
    const auto ready = WaitForLine("READY ", Ms(0));
    if (ready) TakeReadyLine(*ready);
    return ready_;
}

void UnitSimProcess::TakeReadyLine(const std::string& line) {
    // READY <model> <device> <link or ->
    std::vector<std::string> fields;
    for (size_t at = 0; at <= line.size();) {
        size_t space = line.find(' ', at);
        if (space == std::string::npos) space = line.size();
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    // "READY larch /dev/pts/3 COM1" gives four fields, the device at index 2 and the link at 3. A
    // shorter line still counts as ready but leaves both paths as they were.
    if (fields.size() >= 4) {
        devicePath_ = fields[2];
        linkName_ = fields[3] == "-" ? "" : fields[3];
    }
    ready_ = true;
}

bool UnitSimProcess::Launch() {
    if (pid_ > 0) {
        error_ = "already started";
        return false;
    }
    std::error_code ec;
    // Resolved before the fork, because the child changes directory before execv and a relative
    // path would then be looked up in workDir_.
    const std::string exe = std::filesystem::absolute(executable_, ec).string();
    std::vector<std::string> words = {exe};
    words.insert(words.end(), args_.begin(), args_.end());
    // These pointers refer into words, which must stay unchanged until the exec. The list is built
    // before the fork because allocating in the child is not async-signal-safe.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int in[2], out[2], report[2];
    // Close-on-exec leaves the new program with just the dup2 copies on its standard streams. It
    // also closes the report pipe on a successful exec, which is how the parent learns of success.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1], report[0], report[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int failure = 0;
        // If the parent died before prctl took effect, no death signal will come; a changed parent
        // id reveals that.
        if (getppid() != parent) _exit(127);
        // The signal mask survives exec, so a SIGTERM blocked in the calling thread would
        // otherwise stay blocked in the child.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0) {
            failure = errno;
        } else if (chdir(workDir_.c_str()) != 0) {
            failure = errno;
        } else {
            execv(argv[0], argv.data());
            failure = errno;
        }
        // Reached only after a failure, since a successful execv does not return. The errno value
        // goes to the parent, which turns it into text.
        const ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    pid_ = pid;
    // The parent must drop the child's ends: a held out[1] would hide the end of output, and a
    // held report[1] would make the read below wait forever.
    close(in[0]);
    close(out[1]);
    close(report[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    // ReadSome reads until EAGAIN, so a blocking descriptor would hang it once the pipe was empty.
    fcntl(stdoutFd_, F_SETFL, fcntl(stdoutFd_, F_GETFL) | O_NONBLOCK);

    int failure = 0;
    ssize_t n;
    do {
        // Blocks until the child execs or exits. Zero bytes means the report pipe closed without
        // an error; a whole int is the errno of the failed step, such as ENOENT for a missing
        // program.
        n = read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof failure)) {
        error_ = "cannot start " + exe + " in " + workDir_ + ": " + std::strerror(failure);
        Stop(Ms(0));
        return false;
    }
    return true;
}

bool UnitSimProcess::Running() {
    if (pid_ <= 0) return false;
    // This reaps a child that has ended, so it can set pid_ to -1 and record the exit status.
    return !Reap(false);
}

bool UnitSimProcess::Send(const std::string& line) {
    if (stdinFd_ < 0) return false;
    // A child that has gone must not kill the test with SIGPIPE: block it around the write and
    // take back a SIGPIPE that the write raised.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const std::string text = line + "\n";
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(stdinFd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ok = false;
            break;
        }
    }
    if (!ok && errno == EPIPE) {
        // The pending signal has to be consumed before the old mask returns, as unblocking would
        // deliver it. The zero timeout avoids waiting when none is pending.
        const timespec zero{0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool UnitSimProcess::ReadSome(Ms timeout) {
    if (stdoutFd_ < 0 || outputEnded_) return false;
    pollfd p{stdoutFd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    // A timeout or an interrupted poll is not the end of output, so the caller may try again until
    // its own deadline.
    if (ready <= 0) return true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(stdoutFd_, buffer, sizeof buffer);
        if (n > 0) {
            partial_.append(buffer, static_cast<size_t>(n));
            // Reading "LINK UP\nRX 0" stores "LINK UP" and keeps "RX 0" until the rest of that
            // line arrives.
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back(partial_.substr(0, nl));
                partial_.erase(0, nl + 1);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // End of file, or an error other than those above, ends the output; text without a final
        // newline still becomes a line.
        if (!partial_.empty()) lines_.push_back(partial_);
        partial_.clear();
        outputEnded_ = true;
        return false;
    }
}

template <typename Match> std::optional<std::string> UnitSimProcess::WaitFor(Match match, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    // lastRound gives one more scan after the read that used up the time, so even a zero timeout
    // sees lines that were already waiting.
    for (bool lastRound = false;; lastRound = RemainingMs(deadline) == 0) {
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (match(lines_[cursor_])) return lines_[cursor_++];
        }
        if (outputEnded_ || lastRound) return std::nullopt;
        ReadSome(Ms(std::min(RemainingMs(deadline), 50)));
    }
}

std::optional<std::string> UnitSimProcess::WaitForLine(const std::string& prefix, Ms timeout) {
    return WaitFor([&prefix](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; },
                   timeout);
}

std::optional<std::string> UnitSimProcess::WaitForLine(const std::regex& pattern, Ms timeout) {
    return WaitFor([&pattern](const std::string& l) { return std::regex_search(l, pattern); }, timeout);
}

std::optional<std::vector<std::string>> UnitSimProcess::Show(Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    if (!Send("show") || !WaitForLine("MODEL ", timeout)) return std::nullopt;
    // A successful wait leaves cursor_ just past its match, so the MODEL line is at cursor_ - 1.
    std::vector<std::string> items = {lines_[cursor_ - 1]};
    for (;;) {
        // The pattern needs one character, so empty lines are skipped. All items share the one
        // deadline, with at least 1 ms for each wait.
        const auto l = WaitForLine(std::regex("."), Ms(std::max(1, RemainingMs(deadline))));
        if (!l) return std::nullopt;
        if (*l == "END") return items;
        items.push_back(*l);
    }
}

std::optional<std::string> UnitSimProcess::ShowItem(const std::string& prefix, Ms timeout) {
    const auto items = Show(timeout);
    if (!items) return std::nullopt;
    for (const std::string& item : *items)
        if (item.compare(0, prefix.size(), prefix) == 0) return item.substr(prefix.size());
    return std::nullopt;
}

const std::vector<std::string>& UnitSimProcess::Lines() {
    // The cursor is not moved here, so later waits still find the lines read by this loop.
    while (!outputEnded_ && stdoutFd_ >= 0) {
        const size_t before = lines_.size() + partial_.size();
        ReadSome(Ms(0));
        if (lines_.size() + partial_.size() == before) break;
    }
    return lines_;
}

size_t UnitSimProcess::CountLines(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : Lines())
        if (l.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

std::vector<std::string> UnitSimProcess::TakeLines() {
    Lines();
    std::vector<std::string> taken;
    taken.swap(lines_);
    // The cursor indexes lines_, now empty, so it restarts at 0. partial_ is kept, letting a
    // half-received line complete later.
    cursor_ = 0;
    return taken;
}

// True means no child is left to wait for; false means it is still running, which only the
// non-blocking form can report.
bool UnitSimProcess::Reap(bool block) {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // An exit code of 3 is stored as 3, and death by SIGKILL (9) as 137.
    if (r == pid_) exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Forgetting the pid keeps a later kill from reaching an unrelated process that was given the
    // same number.
    pid_ = -1;
    return true;
}

std::optional<int> UnitSimProcess::Stop(Ms grace) {
    if (pid_ > 0) {
        Send("quit");
        CloseFd(stdinFd_); // end of input as well, should quit have been missed
        // The child is checked before the clock, so a zero limit still reaps one that has already
        // ended.
        auto waitFor = [this](Ms limit) {
            const auto deadline = Clock::now() + limit;
            while (!Reap(false)) {
                if (Clock::now() >= deadline) return false;
                ReadSome(Ms(5)); // keep its output flowing so it never blocks on a full pipe
            }
            return true;
        };
        if (!waitFor(grace)) {
            kill(pid_, SIGTERM);
            if (!waitFor(Ms(2000))) {
                kill(pid_, SIGKILL);
                // SIGKILL cannot be caught or ignored, so a blocking wait is acceptable here.
                Reap(true);
            }
        }
    }
    // Needed when the child was already reaped, for instance by Running, and the block above was
    // skipped.
    CloseFd(stdinFd_);
    if (stdoutFd_ >= 0) Lines();
    CloseFd(stdoutFd_);
    return exitStatus_;
}

void UnitSimProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    // pid_ is now -1, so Stop sends no command or signal and just drains and closes the pipes.
    Stop(Ms(0));
}
