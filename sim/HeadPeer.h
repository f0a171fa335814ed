#pragma once
// The Aspen's side of the head link: no set-up and no numbers. Every head data frame from the
// station is answered with the head acknowledgement and delivered; our own head data frames go
// out one at a time and are repeated until the station acknowledges them, a bounded number of
// times. Long frames do not reach it (the head receiver does not take them).
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/Bytes.h"
#include "sim/PeerEvents.h"

namespace unitsim {

struct HeadPeerConfig {
    uint32_t retryMs = 300;
    unsigned maxRetries = 10;
};

struct HeadPeerCounts {
    unsigned retransmissions = 0;
    unsigned abandoned = 0; // our frames given up after the last repeat
};

class HeadPeer {
  public:
    static constexpr size_t kMaxQueued = 64;

    HeadPeer(const HeadPeerConfig& config, PeerEvents& events) : config_(config), events_(events) {}

    void Receive(const uint8_t* frame, size_t size, uint64_t now);
    void Tick(uint64_t now);
    bool Queue(const Bytes& message, uint64_t now);

    size_t Waiting() const { return queue_.size() + (outstanding_ ? 1 : 0); }
    const HeadPeerCounts& Counts() const { return counts_; }
    std::optional<uint64_t> NextDeadline() const;

  private:
    void TrySend(uint64_t now);

    HeadPeerConfig config_;
    PeerEvents& events_;
    std::deque<Bytes> queue_;
    std::optional<Bytes> outstanding_;
    unsigned retriesLeft_ = 0;
    uint64_t retryAt_ = 0;
    HeadPeerCounts counts_;
};

} // namespace unitsim
