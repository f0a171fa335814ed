/*
 * Connects the serial line, the protocol peer, the unit model and the operator's commands.
 * Received bytes become frames, pass the fault injector in ReceiveFrame and reach the peer, which
 * calls back through PeerEvents; Deliver hands messages to the unit and queues its replies.
 * Outgoing messages come back through Send, where faults, silence and delay apply. The callbacks
 * carry no time, so each entry point that drives the peer sets now_ first. Commands run strictly
 * in order, and a waiting one is tried again on every later call.
 */
#include "sim/Simulator.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "sim/LineFraming.h"

namespace unitsim {

// Exactly one of link_ and head_ is created, by model. Other methods test link_ alone and take
// head_ as present when it is null.
Simulator::Simulator(const Options& options, SimulatorOutput& output)
    : options_(options), output_(output), unit_(options.model), faults_(options.faults) {
    PeerEvents& events = *this;
    if (Aspen())
        head_ = std::make_unique<HeadPeer>(HeadPeerConfig{}, events);
    else
        link_ = std::make_unique<LinkPeer>(options.linkConfig, events);
}

bool Simulator::LinkIsUp() const {
    return link_ && link_->Up();
}

void Simulator::OnLineBytes(const uint8_t* data, size_t size, uint64_t now) {
    now_ = now;
    // One call may bring part of a frame or several, so bytes are fed singly and each frame is
    // handled as soon as it is complete.
    for (size_t i = 0; i < size; ++i) {
        if (Aspen()) {
            if (headReceiver_.Feed(data[i])) ReceiveFrame(headReceiver_.Data(), headReceiver_.Size());
        } else if (longReceiver_.Feed(data[i])) {
            ReceiveFrame(longReceiver_.Data(), longReceiver_.Size());
        }
    }
    FlushDelayed(now);
    // Runs after the frames, because one of them may have brought up the link that a "wait link"
    // is waiting for.
    RunCommands(now);
}

// Decides the fate of a frame before the peer sees it. For the peer a lost frame never arrived, so
// its numbers and timers stay as they were.
void Simulator::ReceiveFrame(const uint8_t* data, size_t size) {
    // A damaged frame would fail the check, so both faults end the same way here: it is lost.
    switch (faults_.Decide()) {
    case FaultInjector::Fate::Drop:
        ++faultCounts_.rxDropped;
        if (options_.verbose) output_.Print("# fault: dropped received " + HexString(data, size));
        MaybeCrossLostTransfer(data, size);
        return;
    case FaultInjector::Fate::Corrupt:
        ++faultCounts_.rxCorrupted;
        if (options_.verbose) output_.Print("# fault: damaged received " + HexString(data, size));
        MaybeCrossLostTransfer(data, size);
        return;
    case FaultInjector::Fate::Pass: break;
    }
    if (options_.verbose) output_.Print("# rx " + HexString(data, size));
    // The restart is drawn only for a transfer the peer would take now. That frame is then
    // withheld from the peer, which leaves it unacknowledged.
    if (link_ && link_->ExpectsTransfer(data, size) && faults_.RestartSetUp()) {
        ++faultCounts_.restarts;
        if (options_.verbose)
            output_.Print("# fault: set-up started again instead of taking " + HexString(data, size));
        link_->RestartSetUp(now_);
        return;
    }
    if (link_)
        link_->Receive(data, size, now_);
    else
        head_->Receive(data, size, now_);
}

void Simulator::Tick(uint64_t now) {
    now_ = now;
    if (link_) link_->Tick(now);
    if (head_) head_->Tick(now);
    FlushDelayed(now);
    RunCommands(now);
}

// Combines the peer's timers, the first delayed frame and a timed wait. A "wait link" adds no time
// of its own, as its end depends on the link.
std::optional<uint64_t> Simulator::NextDeadline() const {
    std::optional<uint64_t> next = link_ ? link_->NextDeadline() : head_->NextDeadline();
    auto earliest = [&next](uint64_t t) { next = next ? std::min(*next, t) : t; };
    if (!delayed_.empty()) earliest(delayed_.front().first);
    if (waitUntil_) earliest(*waitUntil_);
    return next;
}

// Every frame we send goes through here: framing, silence, faults, delay.
void Simulator::MaybeCrossLostTransfer(const uint8_t* data, size_t size) {
    // The peer never saw the lost transfer, so the acknowledge sent here still names the number it
    // expected before: if transfer 5 was lost, it asks for 5. To the station it looks like a
    // keep-alive that crossed the transfer. SendKeepAlive does nothing unless the link is up.
    if (!link_ || size == 0 || data[0] != LinkPeer::kLinkTransfer) return;
    if (!faults_.RepeatAcknowledge()) return;
    ++faultCounts_.acksRepeated;
    link_->SendKeepAlive(now_);
}

// A repeated acknowledge goes through SendOnce, so it gets a fate and delay of its own but cannot
// be repeated in turn.
void Simulator::Send(const Bytes& message) {
    SendOnce(message);
    if (link_ && !message.empty() && message[0] == LinkPeer::kLinkAcknowledge &&
        faults_.RepeatAcknowledge()) {
        ++faultCounts_.acksRepeated;
        SendOnce(message);
    }
}

void Simulator::SendOnce(const Bytes& message) {
    if (options_.verbose) output_.Print("# tx " + HexString(message));
    // The peer is not told: its timers run on as if the frame had gone, so silence looks to it
    // like a station that does not answer. No fault is drawn for a muted frame.
    if (silent_) {
        ++faultCounts_.txMuted;
        return;
    }
    Bytes frame = Aspen() ? EncodeHeadFrame(message) : EncodeLongFrame(message);
    switch (faults_.Decide()) {
    case FaultInjector::Fate::Drop:
        ++faultCounts_.txDropped;
        if (options_.verbose) output_.Print("# fault: dropped sent " + HexString(message));
        return;
    case FaultInjector::Fate::Corrupt:
        ++faultCounts_.txCorrupted;
        // Damages the encoded frame, not the message, and still sends it, so such a frame counts
        // under both tx_corrupted and tx_frames.
        faults_.Corrupt(frame);
        if (options_.verbose) output_.Print("# fault: damaged sent " + HexString(frame));
        break;
    case FaultInjector::Fate::Pass: break;
    }
    ++faultCounts_.txFrames;
    // Also looks at delayed_, so that a frame cannot overtake one still waiting.
    if (faults_.DelayMs() == 0 && delayed_.empty()) {
        output_.WriteLine(frame);
        return;
    }
    delayed_.emplace_back(now_ + faults_.DelayMs(), std::move(frame));
}

void Simulator::FlushDelayed(uint64_t now) {
    // Stops at the first frame not yet due, which keeps the sending order.
    while (!delayed_.empty() && delayed_.front().first <= now) {
        output_.WriteLine(delayed_.front().second);
        delayed_.pop_front();
    }
}

void Simulator::Deliver(const Bytes& message) {
    output_.Print("RX " + HexString(message));
    for (const Bytes& reply : unit_.Apply(message))
        QueueReport(reply);
}

void Simulator::LinkUp() {
    output_.Print("LINK UP");
    // A set-up that repeats before the identity report went out does not queue a second one.
    const Bytes identity = IdentityReport(options_.model, options_.major, options_.minor);
    // Queued first, so the identity goes ahead of messages left over from before the link was
    // lost. IsQueued sees only unsent messages: an identity already sent is reported again after a
    // new set-up.
    if (options_.identity && !link_->IsQueued(identity)) link_->Queue(identity, now_, true);
}

void Simulator::LinkDown() {
    output_.Print("LINK DOWN");
}

void Simulator::GaveUp(const Bytes& message) {
    output_.Print("GAVE UP " + HexString(message));
}

void Simulator::QueueReport(const Bytes& message) {
    const bool queued = link_ ? link_->Queue(message, now_) : head_->Queue(message, now_);
    // A refused message is not kept for another try; the operator sees only this line.
    if (!queued) Error("message not queued (too long, or too many waiting)");
}

void Simulator::Error(const std::string& text) {
    output_.Print("ERROR " + text);
}

void Simulator::AddCommand(const std::string& line, uint64_t now) {
    commands_.push_back(line);
    RunCommands(now);
}

// Runs commands until one has to wait, the list is empty or quit is set; commands after a quit
// stay unrun.
void Simulator::RunCommands(uint64_t now) {
    now_ = now;
    while (!commands_.empty() && !quit_) {
        // False leaves the command at the front, so the next call runs the same line again and
        // those behind it wait.
        if (!Execute(commands_.front(), now)) return;
        // Removed only after Execute has returned, since its line argument refers to this very
        // element.
        commands_.pop_front();
    }
}

namespace {
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}
} // namespace

// Returns false only for a wait that has not ended. Wrong input prints an error and returns true,
// otherwise the bad line would block all that follow.
bool Simulator::Execute(const std::string& line, uint64_t now) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return true;
    const std::string& cmd = w[0];
    // A missing word and a bad number both give nullopt, so one check at the caller covers both.
    auto number = [&](size_t i, long min, long max) -> std::optional<long> {
        if (i >= w.size()) return std::nullopt;
        return ParseNumber(w[i], min, max);
    };
    auto arity = [&](size_t n) {
        if (w.size() == n + 1) return true;
        Error(cmd + ": expected " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
        return false;
    };

    if (cmd == "wait") {
        if (w.size() == 2 && w[1] == "link") {
            // An Aspen has no link set-up to wait for, so the command ends at once.
            return Aspen() || LinkIsUp();
        }
        // The first call fixes the end time and later calls skip the parsing: "wait 500" started
        // at 1000 sets 1500 and returns false until then. The reset afterwards lets the next wait
        // set its own time.
        if (!waitUntil_) {
            if (!arity(1)) return true;
            const auto ms = number(1, 0, 3600000);
            if (!ms) {
                Error("wait: MS must be 0..3600000, or the word link");
                return true;
            }
            waitUntil_ = now + static_cast<uint64_t>(*ms);
        }
        if (now < *waitUntil_) return false;
        waitUntil_.reset();
        return true;
    }
    if (cmd == "press" || cmd == "release" || cmd == "key") {
        const size_t args = cmd == "key" ? 2 : 1;
        if (!arity(args)) return true;
        const long maxKey = Aspen() ? 31 : 255;
        const auto key = number(1, 0, maxKey);
        if (!key) {
            Error(cmd + ": key code must be a number 0.." + std::to_string(maxKey) +
                  " (each model's key codes are listed in the unit simulator guide)");
            return true;
        }
        // State 0 is pressed and 1 released; "key" replaces this with the operator's value.
        long state = cmd == "press" ? 0 : 1;
        if (cmd == "key") {
            const auto s = number(2, 0, Aspen() ? 1 : 255);
            if (!s) {
                Error(std::string("key: state must be ") + (Aspen() ? "0 or 1" : "0..255"));
                return true;
            }
            state = *s;
        }
        if (Aspen())
            QueueReport(AspenKeyFrame(static_cast<uint8_t>(*key), state == 0));
        else
            QueueReport(KeyReport(static_cast<uint8_t>(*key), static_cast<uint8_t>(state)));
    } else if (cmd == "volume" || cmd == "identity") {
        if (Aspen()) {
            Error(cmd + ": the Aspen has no " + (cmd == "volume" ? "volume report" : "identity report"));
            return true;
        }
        if (cmd == "identity") {
            if (arity(0)) QueueReport(IdentityReport(options_.model, options_.major, options_.minor));
            return true;
        }
        if (!arity(1)) return true;
        const auto v = number(1, 0, 255);
        if (!v)
            Error("volume: V must be 0..255");
        else
            QueueReport(VolumeReport(static_cast<uint8_t>(*v)));
    } else if (cmd == "send") {
        // Takes the rest of the raw line, so the bytes may be spaced freely. Only blanks can stand
        // before the command, so find stops at the command word itself.
        const auto bytes = ParseHex(line.substr(line.find("send") + 4));
        if (!bytes || bytes->empty())
            Error("send: expected hexadecimal bytes, as 00 C1 00 00 00 02 05 00");
        else
            QueueReport(*bytes);
    } else if (cmd == "show") {
        if (!arity(0)) return true;
        std::vector<std::string> lines = unit_.Show();
        // Goes in after the unit's first line, so Show() must return at least one.
        lines.insert(lines.begin() + 1, std::string("LINKSTATE ") + (link_ ? link_->StateName() : "head"));
        for (const std::string& l : lines)
            output_.Print(l);
        output_.Print("END");
    } else if (cmd == "stats") {
        if (arity(0)) PrintStats();
    } else if (cmd == "eeprom") {
        if (w.size() != 2 && w.size() != 3) {
            Error("eeprom: expected ADDR [COUNT]");
            return true;
        }
        const auto addr = number(1, 0, 255);
        const auto count = w.size() == 3 ? number(2, 1, 256) : std::optional<long>(16);
        // The sum is checked for the default count too: 240 with 16 reaches 256 and passes, 250
        // with 16 gives 266 and is refused. The null tests come first, as both values are read
        // here.
        if (!addr || !count || *addr + *count > 256) {
            Error("eeprom: ADDR 0..255 and COUNT 1..256 within the 256 bytes");
            return true;
        }
        output_.Print("EEPROM " + std::to_string(*addr) + ": " +
                      HexString(unit_.Eeprom().data() + *addr, static_cast<size_t>(*count)));
    } else if (cmd == "silent" || cmd == "talk") {
        // Affects sending only: while silent, frames are still received and answered by the peer,
        // and SendOnce mutes the answers.
        if (arity(0)) silent_ = cmd == "silent";
    } else if (cmd == "quit") {
        quit_ = true;
    } else {
        Error("unknown command: " + cmd);
    }
    return true;
}

void Simulator::PrintStats() {
    // Only the receiver for the model in use is fed, so its counts are the ones to show.
    const ReceiverCounts& r = Aspen() ? headReceiver_.Counts() : longReceiver_.Counts();
    std::ostringstream s;
    s << "STATS rx_frames=" << r.frames << " rx_bad_check=" << r.badCheck << " rx_broken=" << r.broken
      << " rx_overlong=" << r.overlong << " rx_bad_kind=" << r.badKind
      << " rx_dropped=" << faultCounts_.rxDropped << " rx_corrupted=" << faultCounts_.rxCorrupted
      << " tx_frames=" << faultCounts_.txFrames << " tx_dropped=" << faultCounts_.txDropped
      << " tx_corrupted=" << faultCounts_.txCorrupted << " tx_muted=" << faultCounts_.txMuted
      << " acks_repeated=" << faultCounts_.acksRepeated << " restarts=" << faultCounts_.restarts;
    // The fields up to here are the same for every model; those that follow depend on which peer
    // exists.
    if (link_) {
        const LinkPeerCounts& c = link_->Counts();
        s << " setups=" << c.setups << " retransmissions=" << c.retransmissions
          << " duplicates=" << c.duplicates << " failures=" << c.failures << " keepalives=" << c.keepAlives
          << " waiting=" << link_->Waiting();
    } else {
        const HeadPeerCounts& c = head_->Counts();
        s << " retransmissions=" << c.retransmissions << " abandoned=" << c.abandoned
          << " waiting=" << head_->Waiting();
    }
    output_.Print(s.str());
}

} // namespace unitsim
