/*
 * Builds both kinds of outgoing frame in the one transmit buffer of the jig's state, hands each to
 * the port in a single write and then traces it. The check functions are shared with the
 * receivers, so a change to either check alters both directions at once.
 */
#include "comms/COM_LVL00.h"
#include "comms/LinkJig.h"
#include "comms/StationUpcalls.h"

#include <array>

namespace {
// Entry i is what eight shift steps make of byte i, so FrameCheckFeed needs one lookup per byte;
// entry 1, for example, is 0xC0C1.
constexpr std::array<uint16_t, 256> MakeFrameCheckTable() {
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint16_t, 256> FrameCheckTable = MakeFrameCheckTable();

void WriteFrame(TLinkJig& jig, int length) {
    jig.COM_LVL0_Serial->ApdComPort1->PutFrame(jig.ComLvl00.TransmitFrameBuffer, length);
}

constexpr char HexDigits[] = "0123456789ABCDEF";
} // namespace

uint16_t FrameCheckFeed(uint16_t reg, uint8_t byte) {
    return static_cast<uint16_t>((reg >> 8) ^ FrameCheckTable[(reg ^ byte) & 0xFF]);
}

uint16_t FrameCheck(const uint8_t* data, int n) {
    uint16_t reg = 0xFFFF;
    for (int i = 0; i < n; ++i)
        reg = FrameCheckFeed(reg, data[i]);
    return static_cast<uint16_t>(reg ^ 0xFFFF);
}

// The sum is kept modulo 256: data 01 and 02 give 16+10+02+05+01+02 = 30 hex.
uint8_t HeadChecksum(uint8_t d1, uint8_t d2) {
    return static_cast<uint8_t>(SYN + DLE + STX + HeadDataFrame + d1 + d2);
}

bool SendLongFrame(TLinkJig& jig, const uint8_t* message) {
    const int n = message[0];
    int doubled = 0;
    for (int i = 1; i <= n; ++i)
        doubled += message[i] == DLE;
    // Three header bytes and four trailer bytes leave 249 for data and doubling: 124 DLE bytes
    // make a frame of 255 and pass, 125 make 257 and are refused.
    if (3 + n + doubled + 4 > TransmitFrameBufferSize) {
        ++jig.ComLvl00.Stats.FramesRefusedTooLong;
        return false;
    }
    uint8_t* buf = jig.ComLvl00.TransmitFrameBuffer;
    buf[0] = SYN;
    buf[1] = DLE;
    buf[2] = STX;
    uint16_t reg = 0xFFFF;
    int p = 3;
    for (int i = 1; i <= n; ++i) {
        const uint8_t b = message[i];
        buf[p++] = b;
        // Fed once per message byte, before doubling, because the receiver also leaves the second
        // DLE of a pair out of its check. A message of the single byte 10 goes out as 16 10 02 10
        // 10 10 03 and two check bytes.
        reg = FrameCheckFeed(reg, b);
        if (b == DLE) buf[p++] = DLE;
    }
    buf[p] = DLE;
    buf[p + 1] = ETX;
    // The trailer's DLE and ETX count in the check, the header does not; the receiver feeds the
    // same bytes.
    reg = FrameCheckFeed(FrameCheckFeed(reg, DLE), ETX);
    reg ^= 0xFFFF;
    jig.ComLvl00.TransmitFrameCheck = reg;
    // Low byte first, the order in which Check1 and Check2 expect them.
    buf[p + 2] = static_cast<uint8_t>(reg & 0xFF);
    buf[p + 3] = static_cast<uint8_t>(reg >> 8);
    WriteFrame(jig, p + 4);

    // The trace shows the data field as sent, doubling included; it is at most 249 bytes.
    uint8_t shown[TransmitFrameBufferSize];
    shown[0] = static_cast<uint8_t>(p - 3);
    for (int i = 3; i < p; ++i)
        shown[i - 2] = buf[i];
    TraceFrame(jig, shown, true);
    return true;
}

bool SendShortFrame(TLinkJig& jig, const uint8_t* message) {
    const int n = message[0];
    if (3 + n + 1 > TransmitFrameBufferSize) {
        ++jig.ComLvl00.Stats.FramesRefusedTooLong;
        return false;
    }
    uint8_t* buf = jig.ComLvl00.TransmitFrameBuffer;
    buf[0] = SYN;
    buf[1] = DLE;
    buf[2] = STX;
    for (int i = 1; i <= n; ++i)
        buf[2 + i] = message[i];
    int length = n + 3;
    // An acknowledgement carries no sum and goes out as 16 10 02 06. Testing n first keeps an
    // empty message from being read past its length byte.
    if (n == 0 || message[1] != HeadAckFrame) {
        // The sum covers the header and the first three message bytes; a shorter message counts
        // its missing bytes as 0 rather than whatever an earlier frame left in the buffer.
        unsigned sum = SYN + DLE + STX;
        for (int i = 1; i <= 3 && i <= n; ++i)
            sum += message[i];
        buf[length++] = static_cast<uint8_t>(sum & 0xFF);
    }
    WriteFrame(jig, length);

    uint8_t shown[TransmitFrameBufferSize];
    // Unlike the long frame's trace, this one includes the checksum byte when there is one.
    shown[0] = static_cast<uint8_t>(length - 3);
    for (int i = 3; i < length; ++i)
        shown[i - 2] = buf[i];
    TraceFrame(jig, shown, true);
    return true;
}

int BuildTraceLine(const uint8_t* bytes, bool sent, char* out) {
    const int n = bytes[0];
    int p = 0;
    for (int i = 1; i <= n; ++i) {
        out[p++] = HexDigits[bytes[i] >> 4];
        out[p++] = HexDigits[bytes[i] & 0x0F];
        out[p++] = ' ';
        // The gap and the T marker follow the fourth byte, so a shorter run shows neither.
        if (i == 4) {
            out[p++] = ' ';
            out[p++] = ' ';
            if (sent) {
                out[p++] = 'T';
            } else {
                out[p++] = ' ';
                out[p++] = ' ';
            }
            out[p++] = ' ';
            out[p++] = ' ';
            out[p++] = ' ';
        }
    }
    out[p] = '\0';
    return p;
}

void TraceFrame(TLinkJig& jig, const uint8_t* bytes, bool sent) {
    char line[TraceLineSize];
    BuildTraceLine(bytes, sent, line);
    jig.Upcalls().MonitorAddTraceLine(line, sent);
}
