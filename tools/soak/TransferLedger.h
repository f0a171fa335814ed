#pragma once
// Exact accounting of key events through the station's own stack, without relying on echo texts
// being unique. Each event is followed from the report the station's decoder takes in, to the
// echo it queues, to the transfer the link takes it for (or the reset that discards it, or the
// set-up that gives the transfer up). The link delivers in order and without duplicates, so the
// echoes the unit receives are a subsequence of the station's transfers; an acknowledged transfer
// must be among them, one given up or discarded may or may not be. An embedding of the echoes
// into the transfers is found, and every event without an echo must either never have reached
// the station (the unit gave it up) or have lost its echo at a moment the operator heard (a beep
// right after the discard or the notice).
//
// The embedding is found as the run goes: whenever every embedding of the echoes seen so far must
// pass through one point of the trail, what lies before that point is decided, the same as it
// would be at the end, and the events settled there are counted and let go. So the ledger holds
// only the stretch since the last such point, however long the run.
#include "EchoLedger.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TransferLedger {
  public:
    // compactAfter: the decided part of the trail is let go once this many records are held
    // (0: never; the whole run is then kept and decided at the end).
    explicit TransferLedger(size_t compactAfter = 256);

    // An event: the report the unit sends (key code, state) and the echo text it draws.
    void Sent(int code, int state, std::string text);
    // The station's decoder takes in a report. Reports arrive in order, so it is the first
    // event after the last one that arrived with the same key and state; those skipped never
    // arrive. Returns false for a report matching no event (a second delivery).
    bool ReachedStation(int code, int state);
    // The decoder has handled that report; queued says whether it put a message in the queue
    // (one taken for a transfer before the decoder returned counts as queued).
    void Queued(bool queued);
    // The link takes a message for a transfer: text is its echo text, display whether it is a
    // display text at all. The transfer before it was acknowledged (one is in flight at a time).
    void Taken(bool display, const std::string& text, uint64_t beeps);
    // The transfer in flight is given up (the unit started the set-up again).
    void GivenUp(uint64_t beeps);
    // A full reset discards the queue and the transfer in flight.
    void Discarded(uint64_t beeps);
    // An echo text the unit received.
    void Echoed(const std::string& text, uint64_t beeps);
    // The unit said it gave a report up.
    void GaveUpAtUnit() { ++givenUpByUnit; }
    // The end of the run; inFlightAcknowledged when the link has nothing outstanding.
    void Finish(uint64_t beeps, bool inFlightAcknowledged);

    // After Finish: lostAccounted counts the losses heard, duplicates and outOfOrder the echoes
    // that fit no transfer.
    const EchoFigures& Figures() const { return figures; }
    // After Finish: lost events whose loss was not heard.
    uint64_t Unheard() const { return unheard; }
    // After Finish: events without an echo still queued or in flight at the station at the end.
    uint64_t StillAtStation() const { return stillAtStation; }
    // After Finish: one line for each of them (its number, echo text and what became of it), the
    // first MaxUnheardLines of them; Unheard() counts them all.
    const std::vector<std::string>& UnheardLosses() const { return unheardLosses; }
    static constexpr size_t MaxUnheardLines = 100;

    // What the ledger holds now: its records (events, transfers, echoes) and their bytes, the
    // allocator's own overhead not counted; and the most records it has held at once.
    size_t RecordsHeld() const { return events.size() + transfers.size() + echoes.size(); }
    size_t BytesHeld() const;
    size_t MostRecordsHeld() const { return mostHeld; }

  private:
    enum class Fate { Waiting, Queued, Refused, InFlight, Acknowledged, LostAtStation };
    struct Event {
        int code;
        int state;
        std::string text;
        bool reached = false;
        Fate fate = Fate::Waiting;
        uint64_t beepsAtLoss = 0;
        bool heard = false;
        bool echoed = false;
        int64_t transfer = -1; // the transfer that took its echo, if any
    };
    struct Transfer {
        int64_t event; // -1: a message of no event
        std::string text;
        bool display;
        bool optional; // given up or discarded: the unit may or may not have it
    };
    // For each count i of transfers held, the counts of held echoes that some embedding of
    // them into those i transfers can have matched, in order.
    using Reach = std::vector<std::vector<size_t>>;

    // Events, transfers and echoes are numbered over the whole run; the deques hold them from
    // firstEvent, firstTransfer and the first echo not yet decided.
    Event& EventAt(uint64_t k) { return events[static_cast<size_t>(k - firstEvent)]; }
    uint64_t EventEnd() const { return firstEvent + events.size(); }
    // Transfers before this one have their echo decided, matched or left out.
    uint64_t Decided() const { return greedy ? greedyNext : firstTransfer; }

    void Lose(uint64_t event, uint64_t beeps);
    void Resolve(uint64_t beeps);
    void SettleInFlight(bool acknowledged, uint64_t beeps);
    Reach Forward(size_t count) const;
    void Backtrack(const Reach& reach, size_t count, size_t matched);
    void MaybeCompact();
    void Compact();
    void StartGreedy();
    void MatchGreedily(const std::string& text);
    bool Settled(uint64_t k, const Event& e) const;
    void SettleEvents(bool atEnd);
    void Count(uint64_t k, const Event& e);

    std::deque<Event> events;
    uint64_t firstEvent = 0;
    uint64_t nextReport = 0;
    int64_t lastReached = -1;
    std::deque<uint64_t> queued;
    std::deque<Transfer> transfers;
    uint64_t firstTransfer = 0;
    bool inFlight = false;
    std::vector<uint64_t> pendingHeard;
    std::deque<std::string> echoes;
    // No embedding exists: each echo takes the next transfer with its text, from greedyNext.
    bool greedy = false;
    uint64_t greedyNext = 0;
    std::string lastGreedy;
    size_t compactAfter;
    size_t compactAt;
    size_t mostHeld = 0;
    uint64_t sent = 0;
    uint64_t givenUpByUnit = 0;
    uint64_t unheard = 0;
    uint64_t stillAtStation = 0;
    std::vector<std::string> unheardLosses;
    EchoFigures figures;
};
