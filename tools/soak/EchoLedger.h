#pragma once
// Accounting of key events against the echoes the unit received: every event sent has one echo
// text, and the echoes must arrive once each and in the order of the events. An echo that skips
// events marks them lost; a lost event is accounted for when a full link reset (a beep) came
// after it was sent and before its loss showed.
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
    // Lost because the unit gave its report up unacknowledged: the station never had it, and
    // the unit says so itself.
    uint64_t lostAtUnit = 0;

    // Nothing twice, nothing out of order, every loss heard (a beep) or told by the unit, every
    // event settled.
    bool Holds() const {
        return duplicates == 0 && outOfOrder == 0 && lost == lostAccounted + lostAtUnit &&
               delivered + lost == sent;
    }
};

class EchoLedger {
  public:
    // An event whose echo will be text; beeps is the count of resets heard so far.
    void Sent(std::string text, uint64_t beeps);
    // An echo text that reached the unit.
    void Echoed(const std::string& text, uint64_t beeps);
    // The unit gave up the report of the first waiting event with this echo text.
    void GaveUpAtUnit(const std::string& text);
    // No more echoes will come: whatever is still waiting is lost.
    void Finish(uint64_t beeps);

    // Events sent whose echo has not been seen or skipped yet.
    uint64_t Waiting() const { return waiting.size(); }
    const EchoFigures& Figures() const { return figures; }

  private:
    struct Event {
        std::string text;
        uint64_t beepsAtSend;
        bool givenUpByUnit = false;
    };
    void LoseFirst(uint64_t beeps);

    // Only the events still waiting are kept, and the text of the last one settled, so that a
    // long run needs no more memory than a short one.
    std::deque<Event> waiting;
    std::string lastDelivered;
    EchoFigures figures;
};
