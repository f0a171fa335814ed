#pragma once
// The simulator's command line.
#include <optional>
#include <string>
#include <vector>

#include "sim/FaultInjector.h"
#include "sim/LinkPeer.h"
#include "sim/UnitModel.h"

namespace unitsim {

struct Options {
    Model model = Model::Larch;
    std::string link = "COM1"; // symbolic link to the pty, in the working directory
    std::string port;          // an existing device instead of a pty
    uint8_t major = 2;
    uint8_t minor = 3;
    bool identity = true;
    LinkPeerConfig linkConfig;
    FaultConfig faults;
    std::string script;
    bool verbose = false;
    bool help = false;
};

// Fills options from the arguments (without the program name); returns a one-line error instead.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& options);

extern const char* const kUsage;

// Decimal, or hexadecimal after 0x; nothing outside min..max or on trailing characters.
std::optional<long> ParseNumber(const std::string& text, long min, long max);

} // namespace unitsim
