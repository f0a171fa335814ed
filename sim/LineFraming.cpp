/*
 * Builds complete long and head frames from bare messages and computes the check that each format
 * carries.
 */
#include "sim/LineFraming.h"

namespace unitsim {

void FrameCheckRegister::Feed(uint8_t byte) {
    reg_ ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        const bool low = reg_ & 1u;
        reg_ = static_cast<uint16_t>(reg_ >> 1);
        // The bit shifted out decides whether the polynomial is applied, so the low bit must be
        // saved before the shift.
        if (low) reg_ ^= 0xA001;
    }
}

uint16_t FrameCheckOf(const uint8_t* data, size_t size) {
    FrameCheckRegister check;
    for (size_t i = 0; i < size; ++i)
        check.Feed(data[i]);
    return check.Value();
}

Bytes EncodeLongFrame(const Bytes& message) {
    Bytes frame = {kSyn, kDle, kStx};
    FrameCheckRegister check;
    for (uint8_t b : message) {
        frame.push_back(b);
        // The doubling is for the line alone: message 41 10 goes out as 41 10 10, while the check
        // is fed 41 10.
        if (b == kDle) frame.push_back(kDle);
        check.Feed(b);
    }
    frame.push_back(kDle);
    frame.push_back(kEtx);
    check.Feed(kDle);
    check.Feed(kEtx);
    const uint16_t value = check.Value();
    frame.push_back(static_cast<uint8_t>(value & 0xFF));
    frame.push_back(static_cast<uint8_t>(value >> 8));
    return frame;
}

uint8_t HeadChecksum(const Bytes& message) {
    // The three start bytes add up to 0x28, so a message beginning 05 01 02 gives 0x30; a larger
    // sum keeps its low byte.
    unsigned sum = kSyn + kDle + kStx;
    for (size_t i = 0; i < message.size() && i < 3; ++i)
        sum += message[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

Bytes EncodeHeadFrame(const Bytes& message) {
    Bytes frame;
    frame.reserve(message.size() + 4);
    frame.push_back(kSyn);
    frame.push_back(kDle);
    frame.push_back(kStx);
    frame.insert(frame.end(), message.begin(), message.end());
    // An empty message still gets its sum, 0x28; testing empty() first keeps message[0] from being
    // read then.
    if (message.empty() || message[0] != kHeadAck) frame.push_back(HeadChecksum(message));
    return frame;
}

} // namespace unitsim
