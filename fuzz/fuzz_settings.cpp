// Arbitrary settings files: the load never fails, gives the port number the file's first four
// bytes say, and a save writes back exactly the first 32 bytes (zero-filled when shorter).
#include "data/Dat_unit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/velmar-fuzz-settings-" + std::to_string(::getpid()) + ".dat";
    TDatUnit dat;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    LoadSettings(dat, path.c_str());
    uint8_t expected[SettingsRecordSize] = {};
    std::memcpy(expected, data, size < sizeof expected ? size : sizeof expected);
    const uint32_t index =
        expected[0] | expected[1] << 8 | expected[2] << 16 | static_cast<uint32_t>(expected[3]) << 24;
    if (ComPortNumber(dat) != static_cast<uint16_t>((index & 0xFFFF) + 1)) std::abort();

    SaveSettings(dat, path.c_str());
    uint8_t saved[SettingsRecordSize + 1] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(saved, 1, sizeof saved, f);
        std::fclose(f);
    }
    if (got != SettingsRecordSize || std::memcmp(saved, expected, SettingsRecordSize) != 0) std::abort();
    std::remove(path.c_str());
    return 0;
}
