#pragma once
// Exact accounting of key events through the station's own stack, without relying on echo texts
// being unique. Each event is followed from the report the station's decoder takes in, to the
// echo it queues, to the transfer the link takes it for (or the reset that discards it, or the
// set-up that gives the transfer up). The link delivers in order and without duplicates, so the
// echoes the unit receives are a subsequence of the station's transfers; an acknowledged transfer
// must be among them, one given up or discarded may or may not be. At the end an embedding of the
// echoes into the transfers is found, and every event without an echo must either never have
// reached the station (the unit gave it up) or have lost its echo at a moment the operator heard
// (a beep right after the discard or the notice).
#include "EchoLedger.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TransferLedger {
  public:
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
    // After Finish: one line for each of them (its number, echo text and what became of it).
    const std::vector<std::string>& UnheardLosses() const { return unheardLosses; }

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
    };
    struct Transfer {
        long event; // -1: a message of no event
        std::string text;
        bool display;
        bool optional; // given up or discarded: the unit may or may not have it
    };
    void Lose(size_t event, uint64_t beeps);
    void Resolve(uint64_t beeps);
    void SettleInFlight(bool acknowledged, uint64_t beeps);
    bool Embed();
    void EmbedGreedily();

    std::vector<Event> events;
    size_t nextReport = 0;
    long lastReached = -1;
    std::deque<size_t> queued;
    std::vector<Transfer> transfers;
    bool inFlight = false;
    std::vector<size_t> pendingHeard;
    std::vector<std::string> echoes;
    uint64_t givenUpByUnit = 0;
    uint64_t unheard = 0;
    uint64_t stillAtStation = 0;
    std::vector<std::string> unheardLosses;
    EchoFigures figures;
};
