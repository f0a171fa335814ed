/*
 * Opens one end of a serial line, as a new pseudo-terminal published under a symbolic link or as
 * an existing device, and moves bytes over it without blocking. Both factories fill the object
 * step by step and, on failure, return null with error set, leaving the destructor to undo what
 * was done so far. Write() passes on what the line accepts and keeps the rest in pending_, which
 * the caller drains through WritePending() while HasPending() is true. Bytes given up are only
 * counted, in discarded_.
 */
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

// An addition that would take a backlog past this is dropped whole, not cut in the middle.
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
    // With software flow control on, data bytes equal to the start and stop characters would be
    // swallowed by the driver.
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

} // namespace

std::unique_ptr<SerialLine> SerialLine::CreatePty(const std::string& linkName, std::string& error) {
    std::unique_ptr<SerialLine> line(new SerialLine);
    // The claim comes before the terminal. On any early return below linkName_ is still empty, so
    // the destructor leaves the entry under that name alone.
    line->claim_ = LinkClaim::Take(linkName, error);
    if (!line->claim_) return nullptr;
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

    // symlink() does not overwrite, so an existing entry shows up as EEXIST and only then is the
    // claim asked.
    if (symlink(name, linkName.c_str()) != 0) {
        const int err = errno;
        if (err != EEXIST) {
            error = "symlink " + linkName + ": " + std::strerror(err);
            return nullptr;
        }
        std::string why;
        // The order matters: the old entry is unlinked only after the claim agrees, and the second
        // symlink() can still fail if the name was taken in between.
        if (!line->claim_->MayReplace(why) || unlink(linkName.c_str()) != 0 ||
            symlink(name, linkName.c_str()) != 0) {
            error = (why.empty() ? "cannot replace " + linkName : why) +
                    ": remove it or choose another name with --link";
            return nullptr;
        }
    }
    line->claim_->Record();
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
    // The link goes while the terminal is still open; once closed, its device name could be given
    // to another program.
    RemoveLink();
    if (deviceSideFd_ >= 0) close(deviceSideFd_);
    if (fd_ >= 0) close(fd_);
}

void SerialLine::RemoveLink() {
    if (linkName_.empty()) return;
    char target[4096];
    const ssize_t n = readlink(linkName_.c_str(), target, sizeof target - 1);
    // readlink() adds no terminator, hence the length. A link that now points elsewhere is left in
    // place.
    if (n > 0 && devicePath_ == std::string(target, static_cast<size_t>(n))) unlink(linkName_.c_str());
    linkName_.clear();
    if (claim_) claim_->Release();
}

long SerialLine::Read(uint8_t* buffer, size_t size) {
    const ssize_t n = read(fd_, buffer, size);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1; // EIO or end of file: the other side is not there
}

void SerialLine::Write(const Bytes& bytes) {
    // New bytes join the end of a backlog; written directly they would overtake it.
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
    // If the line takes 6 of 10 bytes and is then full, the last 4 become the backlog. After
    // another error they are counted as discarded.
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
            // A full line keeps the backlog for the next call; another error discards all of it.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                discarded_ += pending_.size();
                pending_.clear();
            }
            return;
        }
    }
}

} // namespace unitsim
