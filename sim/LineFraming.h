#pragma once
// The two frame formats as the unit puts them on the line.
//
// Long frame: SYN DLE STX, the message with every DLE doubled, DLE ETX, then the 16-bit frame
// check (low byte first, never doubled) over the undoubled message and the DLE ETX trailer.
// Head frame (Aspen): SYN DLE STX, the message as it is, then a one-byte sum of the first six
// frame bytes; the acknowledgement (kind 06) has no sum.
#include "sim/Bytes.h"

namespace unitsim {

constexpr uint8_t kSyn = 0x16;
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

constexpr uint8_t kHeadData = 0x05;
constexpr uint8_t kHeadAck = 0x06;

// Frame check register: reflected polynomial 0xA001, preset 0xFFFF, complemented at the end.
// Computed bit by bit on purpose: the station uses a table, so the two cannot share a mistake.
class FrameCheckRegister {
  public:
    void Feed(uint8_t byte);
    uint16_t Value() const { return static_cast<uint16_t>(reg_ ^ 0xFFFF); }

  private:
    uint16_t reg_ = 0xFFFF;
};

uint16_t FrameCheckOf(const uint8_t* data, size_t size);

Bytes EncodeLongFrame(const Bytes& message);

// Sum of SYN, DLE, STX and the first three message bytes (missing bytes count as 0).
uint8_t HeadChecksum(const Bytes& message);
Bytes EncodeHeadFrame(const Bytes& message);

} // namespace unitsim
