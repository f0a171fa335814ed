// velmar-frames: frames a message as the station puts it on the line, or reads a captured line
// through the station's own receivers and prints each frame as the serial monitor traces it.
//
//   velmar-frames encode long|head HEX...
//   velmar-frames decode long|head [--hex] [--verbose]     (line bytes on standard input)
//   velmar-frames --help | --version
#include "comms/COM_LVL00.h"
#include "comms/LinkJig.h"
#include "comms/StationUpcalls.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A port with no line behind it. Sent bytes pile up in written, where encode reads them back.
// Nothing ever arrives through it, because decode hands its bytes straight to the receiver.
class CapturePort : public SerialPortComponent {
  public:
    void SetComNumber(uint16_t n) override { number = n; }
    uint16_t ComNumber() const override { return number; }
    void SetAutoOpen(bool) override {}
    bool AutoOpen() const override { return false; }
    void Open() override { open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void PutChar(uint8_t byte) override { written.push_back(byte); }
    uint8_t GetChar() override { return 0; }
    int CharReady() const override { return 0; }

    std::vector<uint8_t> written;
    uint16_t number = 1;
    // Open from the start, because main sends without calling Open() itself.
    bool open = true;
};

// Keeps the interval and the enabled flag it is given but never fires, so no timeout can act on
// the link while frames are made or read.
class IdleTimer : public LinkTimer {
  public:
    void SetInterval(uint32_t ms) override { interval = ms; }
    uint32_t Interval() const override { return interval; }
    void SetEnabled(bool on) override { enabled = on; }
    bool Enabled() const override { return enabled; }

  private:
    uint32_t interval = 0;
    bool enabled = false;
};

// Prints the trace lines handed to the monitor. It stays silent until decode sets enabled, so
// encode's output is the frame alone.
class PrintTraceLines : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool) override {
        if (enabled) std::printf("%s\n", line);
    }
    bool enabled = false;
};

// Installed as the frame handler, so a received frame is traced but no link logic answers it.
void NoLink(TLinkJig&) {}

constexpr const char* UsageLine =
    "velmar-frames encode long|head HEX... | decode long|head [--hex] [--verbose] | --help | --version";

// Returns the exit status for bad arguments, so callers can write return Usage(...). The text goes
// to stderr, away from any frame output.
int Usage(const std::string& why) {
    std::fprintf(stderr, "velmar-frames: %s (usage: %s)\n", why.c_str(), UsageLine);
    return 2;
}

int Help() {
    std::printf("usage: %s\n\n"
                "Frames a message as the station puts it on the line, or reads a captured line\n"
                "through the station's own receivers.\n\n"
                "  encode long|head HEX...  prints the frame of one message (its bytes in hexadecimal)\n"
                "                           as a long frame of the numbered link or a head frame\n"
                "  decode long|head         reads line bytes on standard input and prints each frame\n"
                "                           that passes the checks, as the serial monitor traces it\n"
                "    --hex                  the input is hexadecimal text instead of raw bytes\n"
                "    --verbose              also reports each rejected frame and why, and ends with\n"
                "                           the receiver's counters; the exit status is then 1 when\n"
                "                           a frame was rejected\n"
                "  --help                   shows this text\n"
                "  --version                prints the program's version\n\n"
                "Exit status: 0 done, 1 a frame rejected (with --verbose), 2 bad arguments.\n",
                UsageLine);
    return 0;
}

// What the receiver's counters say changed, as a reason for the operator.
struct Counter {
    // A pointer to member lets one table serve both reports: stats.*c.field reads the counter
    // named by the row.
    uint32_t TComLvl00Stats::*field;
    const char* name;
    bool rejects; // a frame was thrown away
};
// Rows print in this order. A new receiver counter needs a row here to be shown, with rejects set
// if it should count towards the exit status.
constexpr Counter Counters[] = {
    {&TComLvl00Stats::FramesReceived, "frames received", false},
    {&TComLvl00Stats::BadFrameCheck, "bad frame check", true},
    {&TComLvl00Stats::BadByteAfterDle, "bad byte after DLE", true},
    {&TComLvl00Stats::OverlongFrame, "overlong frame", true},
    {&TComLvl00Stats::RingFull, "ring full", true},
    {&TComLvl00Stats::BadHeadKind, "bad head frame kind", true},
    {&TComLvl00Stats::BadHeadChecksum, "bad head checksum", true},
};

// Reports the counters that rose while one byte went in; returns how many frames were rejected.
uint32_t ReportRejects(const TComLvl00Stats& before, const TComLvl00Stats& after, size_t offset) {
    uint32_t rejected = 0;
    for (const Counter& c : Counters) {
        // Unsigned subtraction stays right even when a counter wraps: from 4294967295 to 1 is a
        // rise of 2.
        const uint32_t rose = after.*c.field - before.*c.field;
        if (!c.rejects || rose == 0) continue;
        // The offset counts from 0 and names the byte at which the rejection showed, not the start
        // of the frame.
        std::printf("rejected at byte %zu: %s\n", offset, c.name);
        rejected += rose;
    }
    return rejected;
}

void PrintCounters(const TComLvl00Stats& stats) {
    // The loop puts a comma after each counter but the last, which it recognises by its address in
    // the table.
    std::printf("counters:");
    for (const Counter& c : Counters)
        std::printf(" %s %u%s", c.name, stats.*c.field, &c == &Counters[std::size(Counters) - 1] ? "" : ",");
    std::printf("\n");
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal text with any white space between bytes; false on anything else.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    // Holds the first digit of a pair, or -1 between bytes. For 4F it becomes 4, then F completes
    // 4 * 16 + 15 = 79 and it returns to -1.
    int high = -1;
    for (char c : text) {
        // A comma separates bytes as well. A separator inside a pair is an error, so "4 F" is
        // refused while "4F,10" and "4F10" both give two bytes.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
            if (high >= 0) {
                error = "odd number of hexadecimal digits";
                return false;
            }
            continue;
        }
        const int v = HexValue(c);
        if (v < 0) {
            error = std::string("not a hexadecimal digit: '") + c + "'";
            return false;
        }
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // Catches a lone digit at the very end, which no separator follows. Empty text passes and
    // gives no bytes.
    if (high >= 0) {
        error = "odd number of hexadecimal digits";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The whole command line is searched before anything is checked, so --help works even after an
    // incomplete or wrong command.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return Help();
        if (std::string(argv[i]) == "--version") {
            std::printf("velmar-frames %s\n", VELMAR_VERSION);
            return 0;
        }
    }
    // Guards the reads of argv[1] and argv[2] below.
    if (argc < 3) return Usage("missing arguments");
    const std::string verb = argv[1];
    const std::string format = argv[2];
    if (format != "long" && format != "head") return Usage("format must be long or head");
    const bool head = format == "head";

    // The frames alone: a jig whose link does nothing with them, over a port that keeps what is
    // written. The trace goes after the jig.
    PrintTraceLines trace;
    TLinkJig jig;
    auto port = std::make_unique<CapturePort>();
    // The raw pointer is taken before the move because the port's ownership passes to the jig. It
    // is usable only while the jig keeps the port.
    CapturePort* capture = port.get();
    jig.MakeSerialModule(std::move(port), std::make_unique<IdleTimer>(), std::make_unique<IdleTimer>(),
                         std::make_unique<IdleTimer>());
    jig.InstallUpcalls(&trace);
    jig.ComLvl00.FrameHandler = &NoLink;

    if (verb == "encode") {
        std::string text;
        // The added space keeps arguments apart, so a pair cannot be made of digits from two of
        // them: "1" "0" is refused, not read as 10.
        for (int i = 3; i < argc; ++i)
            text += std::string(argv[i]) + " ";
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ParseHex(text, bytes, error)) return Usage(error);
        if (bytes.size() > 255) return Usage("a message holds at most 255 bytes");
        uint8_t message[256];
        // The message starts with its length in one byte, hence the limit of 255 and the array of
        // 256. The bytes 0A 0B 0C become 03 0A 0B 0C.
        message[0] = static_cast<uint8_t>(bytes.size());
        std::memcpy(message + 1, bytes.data(), bytes.size());
        // A message within 255 bytes can still be refused, since framing adds bytes to it.
        const bool sent = head ? SendShortFrame(jig, message) : SendLongFrame(jig, message);
        if (!sent) return Usage("the frame would not fit the 256-byte transmit buffer");
        // The output is pairs separated by spaces, which decode --hex accepts as its input.
        for (size_t i = 0; i < capture->written.size(); ++i)
            std::printf("%s%02X", i ? " " : "", capture->written[i]);
        std::printf("\n");
        return 0;
    }

    if (verb == "decode") {
        bool hexInput = false;
        bool verbose = false;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "--hex")
                hexInput = true;
            else if (std::string(argv[i]) == "--verbose")
                verbose = true;
            else
                return Usage(std::string("unknown option: ") + argv[i]);
        }
        // These iterators skip no white space, so raw bytes such as 20 and 0A survive. The extra
        // parentheses keep the line from being parsed as a function declaration.
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes;
        if (hexInput) {
            std::string error;
            if (!ParseHex(input, bytes, error)) return Usage(error);
        } else {
            bytes.assign(input.begin(), input.end());
        }
        trace.enabled = true;
        if (!verbose) {
            // Feed in slices so that a long capture never asks more of the ring than a batch would.
            constexpr size_t slice = 64;
            for (size_t at = 0; at < bytes.size(); at += slice) {
                // The last slice takes what remains: 150 bytes go in as 64, 64 and 22.
                const size_t n = std::min(slice, bytes.size() - at);
                ReceiveBytesAndDrain(jig, bytes.data() + at, static_cast<int>(n), head);
            }
            return 0;
        }
        // One byte at a time, so that each rejection is reported where it happened.
        uint32_t rejected = 0;
        for (size_t at = 0; at < bytes.size(); ++at) {
            // A copy, not a reference, since the next call changes the live counters and the two
            // are then compared.
            const TComLvl00Stats before = jig.ComLvl00.Stats;
            ReceiveBytesAndDrain(jig, &bytes[at], 1, head);
            rejected += ReportRejects(before, jig.ComLvl00.Stats, at);
        }
        // A receiver that is not hunting for a frame start was cut off inside a frame. That also
        // gives status 1, though no counter rose for it.
        const bool hunting =
            head ? jig.ComLvl00.HeadState == HeadRxState::Hunt : jig.ComLvl00.LongState == LongRxState::Hunt;
        if (!hunting) std::printf("incomplete frame at the end of the input\n");
        PrintCounters(jig.ComLvl00.Stats);
        return rejected > 0 || !hunting ? 1 : 0;
    }
    return Usage("unknown command: " + verb);
}
