#include "sim/LinkClaim.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unitsim {

namespace {

std::string ClaimPathFor(const std::string& linkName) {
    const size_t slash = linkName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : linkName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? linkName : linkName.substr(slash + 1);
    return folder + "." + name + ".unitsim";
}

// A link as it stands on the disk: one made again under the same name differs at least in its
// change time.
std::string IdentityOf(const struct stat& st) {
    char text[96];
    std::snprintf(text, sizeof text, "%llu %llu %lld %ld\n", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_ctim.tv_sec),
                  static_cast<long>(st.st_ctim.tv_nsec));
    return text;
}

std::string TargetOf(const std::string& link) {
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

} // namespace

LinkClaim::LinkClaim(std::string linkName, std::string path, int fd)
    : linkName_(std::move(linkName)), path_(std::move(path)), fd_(fd) {}

std::unique_ptr<LinkClaim> LinkClaim::Take(const std::string& linkName, std::string& error) {
    const std::string path = ClaimPathFor(linkName);
    // A simulator that ends removes its claim file: a lock won on a file that has lost its name
    // meanwhile claims nothing, so the name is opened again.
    for (int tries = 0; tries < 10; ++tries) {
        const int fd =
            open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            error = err == EWOULDBLOCK ? linkName + " belongs to a simulator that is running"
                                       : path + ": " + std::strerror(err);
            return nullptr;
        }
        struct stat held {
        }, named{};
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return std::unique_ptr<LinkClaim>(new LinkClaim(linkName, path, fd));
        close(fd);
    }
    error = path + ": removed and made again while this simulator tried to claim it";
    return nullptr;
}

LinkClaim::~LinkClaim() {
    if (fd_ < 0) return;
    // A claim that never recorded a link (a refused start) leaves nothing behind.
    struct stat st {};
    if (fstat(fd_, &st) == 0 && st.st_size == 0) unlink(path_.c_str());
    close(fd_);
}

bool LinkClaim::MayReplace(std::string& why) const {
    struct stat st {};
    if (lstat(linkName_.c_str(), &st) != 0) return true;
    if (!S_ISLNK(st.st_mode)) {
        why = linkName_ + " already exists and is not a link";
        return false;
    }
    char recorded[96] = {};
    const ssize_t n = pread(fd_, recorded, sizeof recorded - 1, 0);
    if (n > 0 && IdentityOf(st) == std::string(recorded, static_cast<size_t>(n))) return true;
    why = linkName_ + " is a link to " + TargetOf(linkName_) + ", which this simulator did not make";
    return false;
}

void LinkClaim::Record() {
    struct stat st {};
    if (lstat(linkName_.c_str(), &st) != 0) return;
    const std::string identity = IdentityOf(st);
    if (ftruncate(fd_, 0) == 0) {
        const ssize_t written = pwrite(fd_, identity.data(), identity.size(), 0);
        (void)written;
    }
}

void LinkClaim::Release() {
    if (fd_ < 0) return;
    // Removed while still locked: a simulator that opened it a moment ago sees that its file has
    // lost its name and opens the name again.
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

} // namespace unitsim
