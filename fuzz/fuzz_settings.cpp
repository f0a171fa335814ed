// Arbitrary settings files, and whatever stands at the settings file's name: a regular file, none,
// a chain of links to a file (absolute or relative, or leading nowhere), a loop of links, a FIFO,
// a folder, a link to a FIFO. The load never fails or blocks and gives the port number the file's
// first four bytes say (COM 1 for anything but a regular file); a save writes exactly the first
// 32 bytes (zero-filled when shorter) into the file at the end of the links, keeping its mode and
// every link a link, makes the file a link leads to when it is missing, writes through nothing
// else, and leaves no file of its own behind.
//
// The input: what stands at the name (byte 0: bits 0-2 the kind, bits 3-4 one to four links,
// bit 5 relative links), the file's mode (byte 1: 0644, 0600, 0444, 0640), then the file.
#include "FuzzCheck.h"
#include "data/Dat_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
enum Kind { File, Missing, Chain, Dangling, Loop, Fifo, Folder, LinkToFifo };

std::string Dir;

std::string At(const std::string& name) {
    return Dir + "/" + name;
}

std::vector<std::string> Entries() {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(Dir.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Clear() {
    for (const std::string& name : Entries())
        if (::unlink(At(name).c_str()) != 0) ::rmdir(At(name).c_str());
}

bool IsLinkTo(const std::string& path, const std::string& target) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 && std::string(buffer, static_cast<size_t>(n)) == target;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "wb");
    CHECK(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CHECK(::chmod(path.c_str(), mode) == 0);
}

size_t ReadFile(const std::string& path, uint8_t* out, size_t size) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    const size_t got = std::fread(out, 1, size, f);
    std::fclose(f);
    return got;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir =
        (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/velmar-fuzz-settings-XXXXXX");
    CHECK(::mkdtemp(dir.data()) != nullptr);
    Dir = dir;
    std::atexit([] {
        Clear();
        ::rmdir(Dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const Kind kind = static_cast<Kind>(data[0] & 7);
    const int links = 1 + ((data[0] >> 3) & 3);
    const bool relative = data[0] & 0x20;
    static const mode_t modes[] = {0644, 0600, 0444, 0640};
    const mode_t mode = modes[data[1] & 3];
    data += 2;
    size -= 2;

    const std::string path = At("SU52841.dat");
    const std::string target = At("target.dat");
    // The chain: the settings file's name is the first link, each leading to the next, the last
    // to the target.
    std::vector<std::string> chain = {path};
    for (int i = 1; i < links; ++i)
        chain.push_back(At("link" + std::to_string(i)));
    const auto name = [&](const std::string& to) { return relative ? to.substr(Dir.size() + 1) : to; };
    const auto linkChain = [&](const std::string& end) {
        for (size_t i = 0; i < chain.size(); ++i)
            CHECK(::symlink(name(i + 1 < chain.size() ? chain[i + 1] : end).c_str(), chain[i].c_str()) == 0);
    };
    switch (kind) {
    case File: WriteFile(path, data, size, mode); break;
    case Missing: break;
    case Chain:
        WriteFile(target, data, size, mode);
        linkChain(target);
        break;
    case Dangling: linkChain(target); break;
    case Loop: linkChain(path); break;
    case Fifo: CHECK(::mkfifo(path.c_str(), 0644) == 0); break;
    case Folder: CHECK(::mkdir(path.c_str(), 0755) == 0); break;
    case LinkToFifo:
        CHECK(::mkfifo(target.c_str(), 0644) == 0);
        linkChain(target);
        break;
    }
    const std::vector<std::string> before = Entries();

    TDatUnit dat;
    LoadSettings(dat, path.c_str());
    const bool regular = kind == File || kind == Chain;
    uint8_t expected[SettingsRecordSize] = {};
    if (regular) std::memcpy(expected, data, size < sizeof expected ? size : sizeof expected);
    const uint32_t index =
        expected[0] | expected[1] << 8 | expected[2] << 16 | static_cast<uint32_t>(expected[3]) << 24;
    CHECK(ComPortNumber(dat) == static_cast<uint16_t>((index & 0xFFFF) + 1));

    SaveSettings(dat, path.c_str());
    // Every link is still the same link.
    if (kind == Chain || kind == Dangling || kind == Loop || kind == LinkToFifo)
        for (size_t i = 0; i < chain.size(); ++i)
            CHECK(IsLinkTo(chain[i], name(i + 1 < chain.size() ? chain[i + 1]
                                          : kind == Loop       ? path
                                                               : target)));
    const std::string written = kind == File || kind == Missing ? path : target;
    const bool writes = kind == File || kind == Missing || kind == Chain || kind == Dangling;
    const std::vector<std::string> after = Entries();
    if (writes) {
        uint8_t saved[SettingsRecordSize + 1] = {};
        CHECK(ReadFile(written, saved, sizeof saved) == SettingsRecordSize);
        CHECK(std::memcmp(saved, expected, SettingsRecordSize) == 0);
        const mode_t now = ModeOf(written);
        CHECK(S_ISREG(now));
        if (regular) CHECK((now & 07777) == mode);
        // The file it made, and nothing else.
        CHECK(after.size() == before.size() + (kind == Missing || kind == Dangling ? 1 : 0));
    } else {
        CHECK(after == before);
        if (kind == Fifo || kind == LinkToFifo) CHECK(S_ISFIFO(ModeOf(kind == Fifo ? path : target)));
        if (kind == Folder) CHECK(S_ISDIR(ModeOf(path)));
    }
    Clear();
    return 0;
}
