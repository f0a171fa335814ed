#pragma once
// Accounting of key events against the echoes the unit received: every event sent has one echo
// text, and the echoes must arrive once each and in the order of the events. An echo that skips
// events marks them lost. A lost event whose report reached the station is accounted for when a
// beep (a full link reset or a lost transfer) came after it was sent and before its loss showed;
// one whose report never reached the station was lost at the unit, which must have said so.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct EchoFigures {
    uint64_t sent = 0;
    uint64_t delivered = 0;
    uint64_t duplicates = 0;
    uint64_t outOfOrder = 0;
    uint64_t lost = 0;
    uint64_t lostAccounted = 0;
    // Lost because the report never reached the station: the unit gave it up unacknowledged.
    uint64_t lostAtUnit = 0;
    // Reports the unit said it gave up (some of them reached the station all the same, their
    // acknowledgement lost).
    uint64_t givenUpByUnit = 0;

    // Nothing twice, nothing out of order, every loss heard (a beep) or told by the unit, every
    // event settled.
    bool Holds() const {
        return duplicates == 0 && outOfOrder == 0 && lost == lostAccounted + lostAtUnit &&
               lostAtUnit <= givenUpByUnit && delivered + lost == sent;
    }
};

class EchoLedger {
  public:
    // An event whose echo will be text; beeps is the count of resets heard so far.
    void Sent(std::string text, uint64_t beeps);
    // An echo text that reached the unit.
    void Echoed(const std::string& text, uint64_t beeps);
    // The station took in the report of an event with this echo text. Reports reach it in the
    // order the events were sent, so the first waiting one with the text not yet there is it,
    // and any not yet there before it will never come: the unit gave them up.
    void ReachedStation(const std::string& text);
    // The unit said it gave a report up.
    void GaveUpAtUnit();
    // No more echoes will come: whatever is still waiting is lost.
    void Finish(uint64_t beeps);

    // Events sent whose echo has not been seen or skipped yet.
    uint64_t Waiting() const { return waiting.size(); }
    // An event with this echo text is among them.
    bool Waiting(const std::string& text) const;
    const EchoFigures& Figures() const { return figures; }
    // Bytes its records take now, the allocator's own overhead not counted.
    size_t BytesHeld() const;

  private:
    struct Event {
        std::string text;
        uint64_t beepsAtSend;
        bool reachedStation = false;
        bool neverReachesStation = false;
    };
    void LoseFirst(uint64_t beeps);

    // Only the events still waiting are kept, and the text of the last one settled, so that a
    // long run needs no more memory than a short one.
    std::deque<Event> waiting;
    std::string lastDelivered;
    EchoFigures figures;
};
