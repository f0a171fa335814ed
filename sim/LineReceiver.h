#pragma once
// The unit's receivers for the two frame formats, fed one byte at a time. Each keeps its frame in
// a fixed buffer and counts what it throws away, so a test can ask why a frame never arrived.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/Bytes.h"

namespace unitsim {

struct ReceiverCounts {
    unsigned frames = 0;   // frames that passed their check
    unsigned badCheck = 0; // frame check or head sum wrong
    unsigned broken = 0;   // long frame: a byte after a data DLE that is neither DLE nor ETX
    unsigned overlong = 0; // long frame: more data than the buffer holds
    unsigned badKind = 0;  // head frame: kind other than 05 and 06
};

class LongFrameReceiver {
  public:
    static constexpr size_t kMaxData = 512;

    // True when this byte completed a good frame; its message is then in Data()/Size() until the
    // next call.
    bool Feed(uint8_t byte);
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Size() const { return size_; }
    Bytes Frame() const { return Bytes(buffer_.begin(), buffer_.begin() + static_cast<long>(size_)); }
    const ReceiverCounts& Counts() const { return counts_; }
    void Reset();

  private:
    enum class State { Hunt, GotSyn, GotDle, Data, DataDle, Check1, Check2 };
    void StartFrame();
    void Store(uint8_t byte);

    State state_ = State::Hunt;
    std::array<uint8_t, kMaxData> buffer_{};
    size_t size_ = 0;
    bool overflowed_ = false;
    uint8_t firstCheckByte_ = 0;
    ReceiverCounts counts_;
};

class HeadFrameReceiver {
  public:
    static constexpr size_t kMaxData = 3;

    bool Feed(uint8_t byte);
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Size() const { return size_; }
    Bytes Frame() const { return Bytes(buffer_.begin(), buffer_.begin() + static_cast<long>(size_)); }
    const ReceiverCounts& Counts() const { return counts_; }
    void Reset();

  private:
    enum class State { Hunt, GotSyn, GotDle, Kind, Data1, Data2, Sum };
    bool StartOrHunt(uint8_t byte);

    State state_ = State::Hunt;
    std::array<uint8_t, kMaxData> buffer_{};
    size_t size_ = 0;
    ReceiverCounts counts_;
};

} // namespace unitsim
