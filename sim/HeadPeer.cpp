/*
 * Sends queued head messages one at a time, repeating each until it is acknowledged or given up.
 * The caller supplies the time, and Tick must be called for repeats to happen. outstanding_ is the
 * one slot for a frame in flight, and TrySend refills it from the queue when it is free.
 */
#include "sim/HeadPeer.h"

#include "sim/LineFraming.h"

namespace unitsim {

void HeadPeer::Receive(const uint8_t* frame, size_t size, uint64_t now) {
    if (size == 0) return;
    if (frame[0] == kHeadAck) {
        outstanding_.reset();
        TrySend(now);
    } else if (frame[0] == kHeadData) {
        // Acknowledged first, so that anything Deliver causes to be sent follows the
        // acknowledgement.
        events_.Send({kHeadAck});
        events_.Deliver(Bytes(frame, frame + size));
    }
}

bool HeadPeer::Queue(const Bytes& message, uint64_t now) {
    if (queue_.size() >= kMaxQueued) return false;
    queue_.push_back(message);
    TrySend(now);
    return true;
}

void HeadPeer::TrySend(uint64_t now) {
    if (outstanding_ || queue_.empty()) return;
    outstanding_ = queue_.front();
    queue_.pop_front();
    retriesLeft_ = config_.maxRetries;
    retryAt_ = now + config_.retryMs;
    events_.Send(*outstanding_);
}

void HeadPeer::Tick(uint64_t now) {
    if (!outstanding_ || now < retryAt_) return;
    // With the defaults and punctual ticks, a frame sent at 0 is repeated from 300 to 3000 ms and
    // given up at 3300.
    if (retriesLeft_ == 0) {
        ++counts_.abandoned;
        outstanding_.reset();
        TrySend(now);
        return;
    }
    --retriesLeft_;
    ++counts_.retransmissions;
    retryAt_ = now + config_.retryMs;
    events_.Send(*outstanding_);
}

std::optional<uint64_t> HeadPeer::NextDeadline() const {
    if (!outstanding_) return std::nullopt;
    return retryAt_;
}

} // namespace unitsim
