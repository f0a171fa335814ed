/*
 * Turns the argument list into an Options, from left to right, and stops at the first error with a
 * message for the operator; an empty result means success. Fields are written as their options are
 * read, so after an error the Options may be partly filled, and a repeated option overrides the
 * earlier one. ParseNumber does the range checks here and also serves the simulator's commands.
 */
#include "sim/Options.h"

#include <cerrno>
#include <cstdlib>

namespace unitsim {

// Kept by hand: a new option in ParseOptions or a new command in Simulator::Execute appears in the
// help only when it is added here too.
const char* const kUsage =
    "usage: velmar-unitsim [--model aspen|birch|cedar|larch] [--link NAME | --port PATH]\n"
    "                      [--version MAJOR.MINOR] [--no-identity] [--params P1,P2] [--credit N]\n"
    "                      [--keepalive MS] [--drop P] [--corrupt P] [--delay MS] [--seed N]\n"
    "                      [--dup-ack P] [--ack-echo] [--restart P] [--script FILE] [--verbose]\n"
    "commands on standard input: press K, release K, key K S, volume V, identity, send HEX...,\n"
    "  show, stats, eeprom ADDR [COUNT], silent, talk, wait MS, wait link, quit\n"
    "K is the key's code, a number (13 is F1 on a Larch); every model's codes are in\n"
    "the unit simulator guide and man velmar-unitsim\n";

std::optional<long> ParseNumber(const std::string& text, long min, long max) {
    if (text.empty()) return std::nullopt;
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal and refused at the
    // x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* start = text.c_str() + (hex ? 2 : 0);
    // strtol would accept these itself. Testing after the prefix refuses 0x-5 as well as -5.
    if (*start == '-' || *start == '+' || *start == ' ') return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    const long value = std::strtol(start, &end, hex ? 16 : 10);
    // The base is given outright, so 010 is 10, not octal 8. In 12ab the end pointer stops at the
    // a, and the text is refused.
    if (errno != 0 || end == start || *end != '\0' || value < min || value > max) return std::nullopt;
    return value;
}

namespace {

std::optional<double> ParseProbability(const std::string& text) {
    // Without this, strtod would convert nothing, leave end on the terminator, and the text would
    // pass as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts and which fails every
    // comparison, is refused too.
    if (*end != '\0' || !(value >= 0.0 && value <= 1.0)) return std::nullopt;
    return value;
}

// "2.03" gives 2 and 3; each part 0..255.
bool ParseVersion(const std::string& text, uint8_t& major, uint8_t& minor) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    const std::string a = text.substr(0, dot), b = text.substr(dot + 1);
    // Digits only, because ParseNumber alone would also take 0x10. In 1.2.3 the second part is
    // 2.3, and its dot is refused here.
    for (const std::string& part : {a, b})
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    // The minor part is a whole number, not a fraction: 2.3 and 2.03 give the same version. The
    // outputs are written only once both parts are good.
    const auto ma = ParseNumber(a, 0, 255), mi = ParseNumber(b, 0, 255);
    if (!ma || !mi) return false;
    major = static_cast<uint8_t>(*ma);
    minor = static_cast<uint8_t>(*mi);
    return true;
}

} // namespace

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so it may be called only once per option. The next argument is
        // taken whatever it looks like: --script --verbose names a script "--verbose".
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // The reference a still names the option after value() has moved i, so the message shows
        // the option and not its value.
        auto bad = [&](const std::string& what) { return "bad value for " + a + ": " + what; };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--no-identity") {
            o.identity = false;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--ack-echo") {
            o.linkConfig.ackEcho = true;
        } else if (a == "--model" || a == "--link" || a == "--port" || a == "--version" || a == "--params" ||
                   a == "--credit" || a == "--keepalive" || a == "--drop" || a == "--corrupt" ||
                   a == "--dup-ack" || a == "--restart" || a == "--delay" || a == "--seed" ||
                   a == "--script") {
            const std::string* v = value();
            if (!v) return "missing value after " + a;
            if (a == "--model") {
                const auto m = ModelFromName(*v);
                if (!m) return bad(*v + " (aspen, birch, cedar or larch)");
                o.model = *m;
            } else if (a == "--link") {
                if (v->empty() || v->find('/') != std::string::npos) return bad("a plain file name");
                o.link = *v;
            } else if (a == "--port") {
                if (v->empty()) return bad("a device path");
                o.port = *v;
            } else if (a == "--version") {
                if (!ParseVersion(*v, o.major, o.minor)) return bad(*v + " (MAJOR.MINOR, as 2.03)");
            } else if (a == "--params") {
                // Split at the first comma: 1,2,3 leaves 2,3 for the second number, which
                // ParseNumber refuses.
                const size_t comma = v->find(',');
                const auto p1 =
                    comma == std::string::npos ? std::nullopt : ParseNumber(v->substr(0, comma), 0, 255);
                const auto p2 =
                    comma == std::string::npos ? std::nullopt : ParseNumber(v->substr(comma + 1), 0, 255);
                if (!p1 || !p2) return bad(*v + " (P1,P2, each 0..255)");
                o.linkConfig.param1 = static_cast<uint8_t>(*p1);
                o.linkConfig.param2 = static_cast<uint8_t>(*p2);
            } else if (a == "--credit") {
                const auto n = ParseNumber(*v, 1, 255);
                if (!n) return bad(*v + " (1..255)");
                o.linkConfig.credit = static_cast<uint8_t>(*n);
            } else if (a == "--keepalive") {
                // The upper limit keeps our keep-alive below the 75 s after which the station
                // gives up.
                const auto n = ParseNumber(*v, 100, 70000);
                if (!n) return bad(*v + " (100..70000 ms)");
                o.linkConfig.keepAliveMs = static_cast<uint32_t>(*n);
            } else if (a == "--drop" || a == "--corrupt") {
                const auto p = ParseProbability(*v);
                if (!p) return bad(*v + " (a probability 0..1)");
                (a == "--drop" ? o.faults.drop : o.faults.corrupt) = *p;
            } else if (a == "--dup-ack" || a == "--restart") {
                const auto p = ParseProbability(*v);
                if (!p) return bad(*v + " (a probability 0..1)");
                (a == "--dup-ack" ? o.faults.dupAck : o.faults.restart) = *p;
            } else if (a == "--delay") {
                const auto n = ParseNumber(*v, 0, 600000);
                if (!n) return bad(*v + " (0..600000 ms)");
                o.faults.delayMs = static_cast<uint32_t>(*n);
            } else if (a == "--seed") {
                // The limit fits a long on platforms where it has 32 bits.
                const auto n = ParseNumber(*v, 0, 0x7FFFFFFF);
                if (!n) return bad(*v);
                o.faults.seed = static_cast<uint64_t>(*n);
            } else {
                // Reached by elimination: a name added to the list above without a branch of its
                // own would be stored as the script.
                o.script = *v;
            }
        } else {
            return "unknown option: " + a;
        }
    }
    // Checked after the loop because the two options may come in either order. Each frame gets a
    // single fate, so the two probabilities share one whole: 0.6 and 0.5 are refused.
    if (o.faults.drop + o.faults.corrupt > 1.0) return "--drop and --corrupt add up to more than 1";
    return std::nullopt;
}

} // namespace unitsim
