#include "data/Dat_unit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

void EncodeSettingsRecord(const TSettingsRecord& record, uint8_t (&bytes)[SettingsRecordSize]) {
    const auto index = static_cast<uint32_t>(record.ComPortIndex);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(index >> (8 * i));
    std::memcpy(bytes + 4, record.Reserved, sizeof record.Reserved);
}

void DecodeSettingsRecord(const uint8_t (&bytes)[SettingsRecordSize], TSettingsRecord& record) {
    uint32_t index = 0;
    for (int i = 0; i < 4; ++i)
        index |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    record.ComPortIndex = static_cast<int32_t>(index);
    std::memcpy(record.Reserved, bytes + 4, sizeof record.Reserved);
}

namespace {
// Whether path leads (through any links) to a regular file. A FIFO or a device in the settings
// file's place is never opened: its open or read may block for good.
bool LeadsToRegularFile(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd, bytes + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a save replaces: the end of a chain of links, so that the links stay links, and
// a link to a file that does not exist yet creates that file. Empty for a loop of links.
std::string SaveTarget(const char* fileName) {
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return {};
        const std::string next(target, static_cast<size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return {};
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
} // namespace

void LoadSettings(TDatUnit& Dat, const char* fileName) {
    // Checked before the open and again on what was opened; neither the open nor the read can
    // block.
    int fd =
        LeadsToRegularFile(fileName) ? ::open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        Dat.SettingsRecord.ComPortIndex = 0;
        return;
    }
    uint8_t bytes[SettingsRecordSize];
    EncodeSettingsRecord(Dat.SettingsRecord, bytes);
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    DecodeSettingsRecord(bytes, Dat.SettingsRecord);
}

void SaveSettings(const TDatUnit& Dat, const char* fileName) {
    const std::string target = SaveTarget(fileName);
    if (target.empty()) return;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return;

    // The new record goes into a file of its own beside the old one and replaces it only once
    // it is whole on the disk: a failed write, a full disk or a kill leaves the old file.
    std::string temporary = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    uint8_t bytes[SettingsRecordSize];
    EncodeSettingsRecord(Dat.SettingsRecord, bytes);
    bool done = ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode()) == 0 &&
                WriteAll(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
    done = ::close(fd) == 0 && done;
    done = done && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
        return;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
