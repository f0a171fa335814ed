// velmar-frames: frames a message as the station puts it on the line, or reads a captured line
// through the station's own receivers and prints each frame as the serial monitor traces it.
//
//   velmar-frames encode long|head HEX...
//   velmar-frames decode long|head [--hex]     (line bytes on standard input)
#include "comms/COM_LVL00.h"
#include "comms/StationUpcalls.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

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
    bool open = true;
};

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

class PrintTraceLines : public StationUpcalls {
  public:
    void MonitorAddTraceLine(const char* line, bool) override {
        if (enabled) std::printf("%s\n", line);
    }
    bool enabled = false;
};

void NoLink() {}

int Usage(const std::string& why) {
    std::fprintf(
        stderr,
        "velmar-frames: %s (usage: velmar-frames encode long|head HEX... | decode long|head [--hex])\n",
        why.c_str());
    return 2;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal text with any white space between bytes; false on anything else.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    int high = -1;
    for (char c : text) {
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
    if (high >= 0) {
        error = "odd number of hexadecimal digits";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage("missing arguments");
    const std::string verb = argv[1];
    const std::string format = argv[2];
    if (format != "long" && format != "head") return Usage("format must be long or head");
    const bool head = format == "head";

    auto port = std::make_unique<CapturePort>();
    CapturePort* capture = port.get();
    TCOM_LVL0_Serial module(std::move(port), std::make_unique<IdleTimer>(), std::make_unique<IdleTimer>(),
                            std::make_unique<IdleTimer>());
    COM_LVL0_Serial = &module;
    PrintTraceLines trace;
    InstallUpcalls(&trace);
    ComLvl00.FrameHandler = &NoLink;

    if (verb == "encode") {
        std::string text;
        for (int i = 3; i < argc; ++i)
            text += std::string(argv[i]) + " ";
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ParseHex(text, bytes, error)) return Usage(error);
        if (bytes.size() > 255) return Usage("a message holds at most 255 bytes");
        uint8_t message[256];
        message[0] = static_cast<uint8_t>(bytes.size());
        std::memcpy(message + 1, bytes.data(), bytes.size());
        const bool sent = head ? SendShortFrame(message) : SendLongFrame(message);
        if (!sent) return Usage("the frame would not fit the 256-byte transmit buffer");
        for (size_t i = 0; i < capture->written.size(); ++i)
            std::printf("%s%02X", i ? " " : "", capture->written[i]);
        std::printf("\n");
        return 0;
    }

    if (verb == "decode") {
        bool hexInput = false;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "--hex")
                hexInput = true;
            else
                return Usage(std::string("unknown option: ") + argv[i]);
        }
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bytes;
        if (hexInput) {
            std::string error;
            if (!ParseHex(input, bytes, error)) return Usage(error);
        } else {
            bytes.assign(input.begin(), input.end());
        }
        trace.enabled = true;
        // Feed in slices so that a long capture never asks more of the ring than a batch would.
        constexpr size_t slice = 64;
        for (size_t at = 0; at < bytes.size(); at += slice) {
            const size_t n = std::min(slice, bytes.size() - at);
            ReceiveBytesAndDrain(bytes.data() + at, static_cast<int>(n), head);
        }
        return 0;
    }
    return Usage("unknown command: " + verb);
}
