#include "EchoLedger.h"

#include "HeldBytes.h"

void EchoLedger::Sent(std::string text, uint64_t beeps) {
    waiting.push_back({std::move(text), beeps});
    ++figures.sent;
}

void EchoLedger::LoseFirst(uint64_t beeps) {
    ++figures.lost;
    if (!waiting.front().reachedStation)
        ++figures.lostAtUnit;
    else if (beeps > waiting.front().beepsAtSend)
        ++figures.lostAccounted;
    waiting.pop_front();
}

void EchoLedger::Echoed(const std::string& text, uint64_t beeps) {
    size_t match = 0;
    while (match < waiting.size() && (waiting[match].neverReachesStation || waiting[match].text != text))
        ++match;
    if (match == waiting.size()) {
        if (!lastDelivered.empty() && text == lastDelivered)
            ++figures.duplicates;
        else
            ++figures.outOfOrder;
        return;
    }
    if (match > 0 && text == lastDelivered && beeps == waiting.front().beepsAtSend) {
        // The last text again where no reset can have lost anything: a second delivery. (After
        // a reset the same text is read as a later event's, the ones before it lost; releases all
        // echo the same text, so the two cannot be told apart then.)
        ++figures.duplicates;
        return;
    }
    // Any events before the match were skipped: lost. The echo itself proves its report reached
    // the station.
    for (size_t k = 0; k < match; ++k)
        LoseFirst(beeps);
    waiting.front().reachedStation = true;
    lastDelivered = waiting.front().text;
    waiting.pop_front();
    ++figures.delivered;
}

void EchoLedger::ReachedStation(const std::string& text) {
    size_t match = 0;
    while (match < waiting.size() && (waiting[match].reachedStation || waiting[match].neverReachesStation ||
                                      waiting[match].text != text))
        ++match;
    if (match == waiting.size()) return; // a second delivery: its second echo shows it
    for (size_t k = 0; k < match; ++k)
        if (!waiting[k].reachedStation) waiting[k].neverReachesStation = true;
    waiting[match].reachedStation = true;
}

bool EchoLedger::Waiting(const std::string& text) const {
    for (const Event& e : waiting)
        if (e.text == text) return true;
    return false;
}

void EchoLedger::GaveUpAtUnit() {
    ++figures.givenUpByUnit;
}

void EchoLedger::Finish(uint64_t beeps) {
    while (!waiting.empty())
        LoseFirst(beeps);
}

size_t EchoLedger::BytesHeld() const {
    size_t bytes = sizeof *this + waiting.size() * sizeof(Event) + TextBytes(lastDelivered);
    for (const Event& e : waiting)
        bytes += TextBytes(e.text);
    return bytes;
}
