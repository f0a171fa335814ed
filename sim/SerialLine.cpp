#include "sim/SerialLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace unitsim {

namespace {

constexpr size_t kMaxPending = 64 * 1024;

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool MakeRaw(int fd, std::string& error) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = Errno("tcgetattr");
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = Errno("tcsetattr");
        return false;
    }
    return true;
}

// Whether path names a pseudo-terminal's device side, the only kind of device our links lead to.
bool IsPseudoTerminalPath(const std::string& path) {
    const std::string prefix = "/dev/pts/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    return path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// What stands at name, when it is not one of our own links that may be replaced: a link left
// behind by a simulator that was killed leads to a pseudo-terminal that has gone. Any other
// link (a real adapter's, unplugged for now, or a live simulator's) and any other entry stays.
std::string WhyNotReplaceable(const std::string& name) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0) return "";
    if (!S_ISLNK(st.st_mode)) return name + " already exists and is not a link";
    char target[4096];
    const ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
    const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
    if (!IsPseudoTerminalPath(to))
        return name + " is a link to " + to + ", which this simulator did not make";
    if (stat(name.c_str(), &st) == 0 || errno != ENOENT)
        return name + " is a link to " + to + ", a pseudo-terminal in use (another simulator?)";
    return "";
}

} // namespace

std::unique_ptr<SerialLine> SerialLine::CreatePty(const std::string& linkName, std::string& error) {
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (line->fd_ < 0) {
        error = Errno("posix_openpt");
        return nullptr;
    }
    if (grantpt(line->fd_) != 0 || unlockpt(line->fd_) != 0) {
        error = Errno("grantpt/unlockpt");
        return nullptr;
    }
    const char* name = ptsname(line->fd_);
    if (!name) {
        error = Errno("ptsname");
        return nullptr;
    }
    line->devicePath_ = name;
    line->deviceSideFd_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line->deviceSideFd_ < 0) {
        error = Errno("open " + line->devicePath_);
        return nullptr;
    }
    if (!MakeRaw(line->deviceSideFd_, error)) return nullptr;
    fcntl(line->fd_, F_SETFL, fcntl(line->fd_, F_GETFL) | O_NONBLOCK);
    fcntl(line->fd_, F_SETFD, FD_CLOEXEC);
    fcntl(line->deviceSideFd_, F_SETFD, FD_CLOEXEC);

    if (symlink(name, linkName.c_str()) != 0) {
        const int err = errno;
        if (err != EEXIST) {
            error = "symlink " + linkName + ": " + std::strerror(err);
            return nullptr;
        }
        const std::string why = WhyNotReplaceable(linkName);
        if (!why.empty() || unlink(linkName.c_str()) != 0 || symlink(name, linkName.c_str()) != 0) {
            error = (why.empty() ? "cannot replace " + linkName : why) +
                    ": remove it or choose another name with --link";
            return nullptr;
        }
    }
    line->linkName_ = linkName;
    return line;
}

std::unique_ptr<SerialLine> SerialLine::OpenDevice(const std::string& path, std::string& error) {
    std::unique_ptr<SerialLine> line(new SerialLine);
    line->fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line->fd_ < 0) {
        error = Errno("open " + path);
        return nullptr;
    }
    if (!MakeRaw(line->fd_, error)) return nullptr;
    line->devicePath_ = path;
    return line;
}

SerialLine::~SerialLine() {
    RemoveLink();
    if (deviceSideFd_ >= 0) close(deviceSideFd_);
    if (fd_ >= 0) close(fd_);
}

void SerialLine::RemoveLink() {
    if (linkName_.empty()) return;
    char target[4096];
    const ssize_t n = readlink(linkName_.c_str(), target, sizeof target - 1);
    if (n > 0 && devicePath_ == std::string(target, static_cast<size_t>(n))) unlink(linkName_.c_str());
    linkName_.clear();
}

long SerialLine::Read(uint8_t* buffer, size_t size) {
    const ssize_t n = read(fd_, buffer, size);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1; // EIO or end of file: the other side is not there
}

void SerialLine::Write(const Bytes& bytes) {
    if (!pending_.empty()) {
        if (pending_.size() + bytes.size() > kMaxPending) {
            discarded_ += bytes.size();
            return;
        }
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        WritePending();
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (done < bytes.size()) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            pending_.assign(bytes.begin() + static_cast<long>(done), bytes.end());
        else
            discarded_ += bytes.size() - done;
    }
}

void SerialLine::WritePending() {
    while (!pending_.empty()) {
        const ssize_t n = write(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                discarded_ += pending_.size();
                pending_.clear();
            }
            return;
        }
    }
}

} // namespace unitsim
