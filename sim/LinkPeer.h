#pragma once
// The unit's side of the long-frame link (Birch, Cedar, Larch).
//
// Set-up: any frame from the station while the link is down is answered with our own link
// request; a station request with other parameters lowers ours where the station's are smaller
// and is answered with another request; a request equal to ours is answered with a link
// acknowledge, and a link acknowledge from the station means the station is established. Once
// up: every link transfer is acknowledged with the next number we expect (a repeat of the last
// one is acknowledged again but not delivered again); our own transfers are numbered from 1 after
// each set-up, sent one at a time within the station's credit and repeated until acknowledged;
// a keep-alive acknowledge goes out when we have sent nothing for a while; a link request from
// the station starts the set-up anew.
//
// Driven entirely from outside: Receive() for every good frame, Tick() with the time.
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/Bytes.h"
#include "sim/PeerEvents.h"

namespace unitsim {

struct LinkPeerConfig {
    uint8_t param1 = 14;
    uint8_t param2 = 1;
    uint8_t credit = 1;             // granted in every link acknowledge we send
    uint32_t retryMs = 300;         // repeat an unacknowledged transfer this often
    unsigned maxRetries = 10;       // repeats before the link counts as failed
    uint32_t keepAliveMs = 10000;   // the station gives up after 75 s without a word
    uint32_t supervisionMs = 75000; // we give up after this long without a frame from the station
    // Up with something to send but no acknowledge from the station yet: its acknowledge was
    // lost, and it sends none again until its own 15 s keep-alive, so we set up anew instead.
    uint32_t creditWaitMs = 1000;
    // While setting up, our link request is repeated this often until answered: a station that
    // believes the link up (its acknowledge of our request was lost) sends none of its own.
    uint32_t setupRepeatMs = 1000;
    // Every acknowledge from the station is answered with one of ours, naming the next transfer
    // we expect: while the station has a transfer on its way, that names the one before it.
    bool ackEcho = false;
};

struct LinkPeerCounts {
    unsigned setups = 0;
    unsigned retransmissions = 0;
    unsigned duplicates = 0; // transfers received again and not delivered
    unsigned failures = 0;   // retries exhausted, out-of-window acknowledge, sequence lost
    unsigned keepAlives = 0;
};

class LinkPeer {
  public:
    static constexpr uint8_t kLinkRequest = 0x01;
    static constexpr uint8_t kLinkAcknowledge = 0x02;
    static constexpr uint8_t kLinkTransfer = 0x04;
    static constexpr size_t kMaxMessage = 251; // the link header and the message under one length byte
    static constexpr size_t kMaxQueued = 1024; // room for the replies of a long memory read

    LinkPeer(const LinkPeerConfig& config, PeerEvents& events);

    void Receive(const uint8_t* frame, size_t size, uint64_t now);
    void Tick(uint64_t now);
    // Queues one of our messages for a link transfer; false when too long or the queue is full.
    bool Queue(const Bytes& message, uint64_t now, bool first = false);

    // A keep-alive acknowledge now, while up.
    void SendKeepAlive(uint64_t now);
    // Whether this frame is the station transfer we would take now: up, and the number expected.
    bool ExpectsTransfer(const uint8_t* frame, size_t size) const;
    // We start the link set-up anew of our own accord, while up: our transfer in flight is given
    // up and our link request goes out, so that a station transfer we have not acknowledged is
    // still in flight at the station when the request reaches it.
    void RestartSetUp(uint64_t now);

    bool Up() const { return state_ == State::Up; }
    const char* StateName() const;
    uint8_t Param1() const { return param1_; }
    uint8_t Param2() const { return param2_; }
    size_t Waiting() const { return queue_.size() + (outstanding_ ? 1 : 0); }
    // True when this message waits in the queue (not yet sent).
    bool IsQueued(const Bytes& message) const;
    const LinkPeerCounts& Counts() const { return counts_; }
    // The next time Tick() has something to do, if any.
    std::optional<uint64_t> NextDeadline() const;

  private:
    enum class State { Down, Wait, Up };

    void StartSetup();
    void Negotiate(uint8_t p1, uint8_t p2);
    void SendLinkRequest(uint64_t now);
    void SendAcknowledge(uint64_t now);
    void SendFrame(const Bytes& message, uint64_t now);
    void EnterUp(uint64_t now);
    void Fail(uint64_t now);
    void InitSequence();
    // Our transfer in flight is dropped unacknowledged (the station may or may not have it).
    void GiveUpOutstanding();
    void TrySend(uint64_t now);
    void ReceiveWhileUp(const uint8_t* frame, size_t size, uint64_t now);

    LinkPeerConfig config_;
    PeerEvents& events_;
    State state_ = State::Down;
    uint8_t param1_;
    uint8_t param2_;
    uint8_t nextSend_ = 1;
    uint8_t nextRecv_ = 1;
    uint8_t lastAck_ = 1;
    uint8_t credit_ = 0;
    std::deque<Bytes> queue_;
    std::optional<Bytes> outstanding_; // the last transfer sent, header included, until acknowledged
    unsigned retriesLeft_ = 0;
    uint64_t retryAt_ = 0;
    uint64_t lastSent_ = 0;
    uint64_t lastHeard_ = 0;
    uint64_t upAt_ = 0;
    bool heardAcknowledge_ = false; // since the last set-up
    // Setting up anew of our own accord (RestartSetUp), until up again.
    bool ownRestart_ = false;
    LinkPeerCounts counts_;
};

} // namespace unitsim
