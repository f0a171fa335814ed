/*
 * Runs one end of a numbered, credit-controlled link as a three-state machine (Down, Wait, Up)
 * with no clock or I/O of its own. Receive and Tick get the time from the caller, and everything
 * that leaves goes through events_. A message waits in queue_, moves to outstanding_ when TrySend
 * finds the link free, and stays there until it is acknowledged or GiveUpOutstanding reports it
 * lost. Losing the link does not clear queue_, so waiting messages go out after the next set-up.
 * Times are subtracted unsigned, so now must not run backwards.
 */
#include "sim/LinkPeer.h"

#include <algorithm>

namespace unitsim {

LinkPeer::LinkPeer(const LinkPeerConfig& config, PeerEvents& events)
    : config_(config), events_(events), param1_(config.param1), param2_(config.param2) {}

const char* LinkPeer::StateName() const {
    switch (state_) {
    case State::Down: return "down";
    case State::Wait: return "setup";
    case State::Up: return "up";
    }
    return "down";
}

void LinkPeer::StartSetup() {
    param1_ = config_.param1;
    param2_ = config_.param2;
    state_ = State::Wait;
}

// Can only lower our values, so repeated requests settle: 14 against a station's 10 becomes 10,
// while a station's 20 leaves 14 and our next request asks the station to come down. Only
// StartSetup raises them again.
void LinkPeer::Negotiate(uint8_t p1, uint8_t p2) {
    param1_ = std::min(param1_, p1);
    param2_ = std::min(param2_, p2);
}

void LinkPeer::SendFrame(const Bytes& message, uint64_t now) {
    lastSent_ = now;
    events_.Send(message);
}

void LinkPeer::SendLinkRequest(uint64_t now) {
    SendFrame({kLinkRequest, param1_, param2_, 0x01}, now);
}

void LinkPeer::SendAcknowledge(uint64_t now) {
    SendFrame({kLinkAcknowledge, nextRecv_, config_.credit, 0x00}, now);
}

// lastAck_ equal to nextSend_ means nothing is unacknowledged, and credit 0 holds back every
// transfer until an acknowledge grants some.
void LinkPeer::InitSequence() {
    nextSend_ = 1;
    nextRecv_ = 1;
    lastAck_ = 1;
    credit_ = 0;
    outstanding_.reset();
    retriesLeft_ = 0;
    heardAcknowledge_ = false;
}

// The state is Up before LinkUp is called because the handler may queue a message, and TrySend
// sends only in that state.
void LinkPeer::EnterUp(uint64_t now) {
    state_ = State::Up;
    ownRestart_ = false;
    lastHeard_ = now;
    upAt_ = now;
    ++counts_.setups;
    events_.LinkUp();
}

// The link is lost from our side: tell the station by starting a new set-up.
void LinkPeer::Fail(uint64_t now) {
    ++counts_.failures;
    // Comes before LinkDown, so the listener hears of the lost message first. It does nothing when
    // no transfer is in flight.
    GiveUpOutstanding();
    state_ = State::Down;
    events_.LinkDown();
    StartSetup();
    SendLinkRequest(now);
}

// True means accepted, not sent: a message is taken in every state and waits for the link. With
// first it passes the waiting messages, but not the transfer already in flight.
bool LinkPeer::Queue(const Bytes& message, uint64_t now, bool first) {
    if (message.size() > kMaxMessage || queue_.size() >= kMaxQueued) return false;
    if (first)
        queue_.push_front(message);
    else
        queue_.push_back(message);
    TrySend(now);
    return true;
}

void LinkPeer::TrySend(uint64_t now) {
    if (state_ != State::Up || outstanding_ || credit_ == 0 || queue_.empty()) return;
    Bytes transfer;
    transfer.reserve(4 + queue_.front().size());
    transfer.push_back(kLinkTransfer);
    transfer.push_back(nextSend_);
    transfer.push_back(0x01);
    transfer.push_back(0x00);
    transfer.insert(transfer.end(), queue_.front().begin(), queue_.front().end());
    queue_.pop_front();
    // From here nextSend_ is also the number that acknowledges this transfer: transfer 1 is
    // confirmed by an acknowledge naming 2. It wraps from 255 to 0.
    nextSend_ = static_cast<uint8_t>(nextSend_ + 1);
    credit_ = static_cast<uint8_t>(credit_ - 1);
    retriesLeft_ = config_.maxRetries;
    retryAt_ = now + config_.retryMs;
    // Kept with its header, so that a repeat carries the same number and the station can recognise
    // it.
    outstanding_ = transfer;
    SendFrame(transfer, now);
}

void LinkPeer::Receive(const uint8_t* frame, size_t size, uint64_t now) {
    if (size == 0) return;
    const uint8_t type = frame[0];
    const bool request = type == kLinkRequest && size >= 3;
    switch (state_) {
    case State::Down:
        // Whatever the station says while we are down, we answer with a request of our own.
        if (request || type == kLinkAcknowledge || type == kLinkTransfer) {
            StartSetup();
            if (request) Negotiate(frame[1], frame[2]);
            SendLinkRequest(now);
        }
        return;
    case State::Wait:
        if (request) {
            // With ours 14,1 and a station asking 10,1, the first request lowers ours and is
            // answered with 10,1; a further 10,1 then matches and brings the link up.
            if (frame[1] == param1_ && frame[2] == param2_) {
                InitSequence();
                SendAcknowledge(now);
                EnterUp(now);
            } else {
                Negotiate(frame[1], frame[2]);
                SendLinkRequest(now);
            }
        } else if (type == kLinkAcknowledge && size >= 3) {
            // After a restart of our own, the station's acknowledges sent before our request
            // reached it still come, naming transfers of the link before: taken for the end of
            // the set-up, the station's answer to our request would find us up and start it again.
            // Only one naming 1, the first number of a new link, ends it.
            if (ownRestart_ && frame[1] != 1) return;
            InitSequence();
            heardAcknowledge_ = true;
            // Set before EnterUp, whose LinkUp handler may queue a message that can then leave at
            // once. TrySend below covers messages left from before, and does nothing if one is
            // already in flight.
            credit_ = frame[2];
            // Answered with ours, as the station answers an acknowledge that ends its set-up: it grants
            // the station credit, which a station that set up by acknowledging our request lacks.
            SendAcknowledge(now);
            EnterUp(now);
            TrySend(now);
        } else if (type == kLinkTransfer) {
            SendLinkRequest(now);
        }
        return;
    case State::Up: ReceiveWhileUp(frame, size, now); return;
    }
}

void LinkPeer::ReceiveWhileUp(const uint8_t* frame, size_t size, uint64_t now) {
    const uint8_t type = frame[0];
    if (type == kLinkRequest && size >= 3) {
        // The station has reset the link: set up anew.
        GiveUpOutstanding();
        state_ = State::Down;
        events_.LinkDown();
        StartSetup();
        // Must follow StartSetup, which would otherwise put the configured values back over the
        // lowered ones.
        Negotiate(frame[1], frame[2]);
        SendLinkRequest(now);
        return;
    }
    if (type == kLinkAcknowledge && size >= 3) {
        lastHeard_ = now;
        heardAcknowledge_ = true;
        const uint8_t acked = frame[1];
        // Distances are taken modulo 256 so the window survives the wrap: lastAck_ 255, nextSend_
        // 0 and acked 0 give 1 and 1, which is accepted. With lastAck_ 3, nextSend_ 4 and acked 5
        // it is 2 against 1, and the link fails.
        const uint8_t sinceLast = static_cast<uint8_t>(acked - lastAck_);
        const uint8_t outstanding = static_cast<uint8_t>(nextSend_ - lastAck_);
        if (sinceLast > outstanding) {
            Fail(now);
            return;
        }
        credit_ = frame[2];
        // An acknowledge that repeats the last number renews the credit but leaves the transfer in
        // flight.
        if (acked == nextSend_) outstanding_.reset();
        lastAck_ = acked;
        if (config_.ackEcho) SendAcknowledge(now);
        TrySend(now);
        return;
    }
    if (type == kLinkTransfer && size >= 2) {
        lastHeard_ = now;
        const uint8_t seq = frame[1];
        if (seq == nextRecv_) {
            // Advanced and acknowledged before delivery, so replies queued by Deliver follow an
            // acknowledge that already names the next number.
            nextRecv_ = static_cast<uint8_t>(nextRecv_ + 1);
            SendAcknowledge(now);
            // A transfer shorter than its four-byte header is delivered as an empty message
            // instead of reading past the frame.
            const size_t header = std::min<size_t>(4, size);
            events_.Deliver(Bytes(frame + header, frame + size));
        } else if (static_cast<uint8_t>(seq + 1) == nextRecv_ || static_cast<uint8_t>(nextRecv_ + 1) == seq) {
            ++counts_.duplicates;
            SendAcknowledge(now);
        } else {
            Fail(now);
        }
    }
}

void LinkPeer::GiveUpOutstanding() {
    if (!outstanding_) return;
    const Bytes& transfer = *outstanding_;
    events_.GaveUp(Bytes(transfer.begin() + std::min<size_t>(4, transfer.size()), transfer.end()));
    outstanding_.reset();
}

void LinkPeer::SendKeepAlive(uint64_t now) {
    if (state_ != State::Up) return;
    ++counts_.keepAlives;
    SendAcknowledge(now);
}

bool LinkPeer::ExpectsTransfer(const uint8_t* frame, size_t size) const {
    return state_ == State::Up && size >= 2 && frame[0] == kLinkTransfer && frame[1] == nextRecv_;
}

void LinkPeer::RestartSetUp(uint64_t now) {
    if (state_ != State::Up) return;
    GiveUpOutstanding();
    state_ = State::Down;
    events_.LinkDown();
    StartSetup();
    ownRestart_ = true;
    SendLinkRequest(now);
}

bool LinkPeer::IsQueued(const Bytes& message) const {
    return std::find(queue_.begin(), queue_.end(), message) != queue_.end();
}

void LinkPeer::Tick(uint64_t now) {
    if (state_ == State::Wait) {
        if (now - lastSent_ >= config_.setupRepeatMs) SendLinkRequest(now);
        return;
    }
    if (state_ != State::Up) return;
    // No acknowledge means no credit, so no transfer can be in flight here and there is none to
    // give up.
    if (!heardAcknowledge_ && !queue_.empty() && now - upAt_ >= config_.creditWaitMs) {
        ++counts_.failures;
        state_ = State::Down;
        events_.LinkDown();
        StartSetup();
        SendLinkRequest(now);
        return;
    }
    // With 300 ms and 10 repeats, a transfer sent at 0 is repeated at 300 to 3000 and the link
    // fails at 3300, given timely ticks.
    if (outstanding_ && now >= retryAt_) {
        if (retriesLeft_ == 0) {
            Fail(now);
            return;
        }
        --retriesLeft_;
        ++counts_.retransmissions;
        retryAt_ = now + config_.retryMs;
        SendFrame(*outstanding_, now);
    }
    if (now - lastHeard_ >= config_.supervisionMs) {
        // Nothing from the station for too long: it has gone. Wait quietly for its next request.
        ++counts_.failures;
        GiveUpOutstanding();
        state_ = State::Down;
        events_.LinkDown();
        return;
    }
    if (now - lastSent_ >= config_.keepAliveMs) {
        ++counts_.keepAlives;
        SendAcknowledge(now);
    }
    TrySend(now);
}

// Mirrors the conditions in Tick: a timer added there needs its deadline here, or a caller that
// sleeps until this time wakes too late. The time returned may already have passed.
std::optional<uint64_t> LinkPeer::NextDeadline() const {
    if (state_ == State::Wait) return lastSent_ + config_.setupRepeatMs;
    if (state_ != State::Up) return std::nullopt;
    uint64_t next = std::min(lastSent_ + config_.keepAliveMs, lastHeard_ + config_.supervisionMs);
    if (outstanding_) next = std::min(next, retryAt_);
    if (!heardAcknowledge_ && !queue_.empty()) next = std::min(next, upAt_ + config_.creditWaitMs);
    return next;
}

} // namespace unitsim
