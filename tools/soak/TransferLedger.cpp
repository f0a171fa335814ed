#include "TransferLedger.h"

#include "HeldBytes.h"

#include <algorithm>

TransferLedger::TransferLedger(size_t compactAfter) : compactAfter(compactAfter), compactAt(compactAfter) {}

void TransferLedger::Sent(int code, int state, std::string text) {
    events.push_back({code, state, std::move(text)});
    ++sent;
}

bool TransferLedger::ReachedStation(int code, int state) {
    uint64_t k = nextReport;
    while (k < EventEnd() && (EventAt(k).code != code || EventAt(k).state != state))
        ++k;
    if (k == EventEnd()) {
        lastReached = -1;
        return false;
    }
    EventAt(k).reached = true;
    nextReport = k + 1;
    lastReached = static_cast<int64_t>(k);
    return true;
}

void TransferLedger::Queued(bool queued) {
    if (lastReached < 0) return;
    Event& e = EventAt(static_cast<uint64_t>(lastReached));
    if (e.fate != Fate::Waiting) {
        // Taken for a transfer already, while the decoder was still at work.
    } else if (queued) {
        e.fate = Fate::Queued;
        this->queued.push_back(static_cast<uint64_t>(lastReached));
    } else {
        e.fate = Fate::Refused;
    }
    lastReached = -1;
}

void TransferLedger::Resolve(uint64_t beeps) {
    for (uint64_t k : pendingHeard)
        EventAt(k).heard = beeps > EventAt(k).beepsAtLoss;
    pendingHeard.clear();
}

void TransferLedger::Lose(uint64_t event, uint64_t beeps) {
    EventAt(event).fate = Fate::LostAtStation;
    EventAt(event).beepsAtLoss = beeps;
    pendingHeard.push_back(event);
}

void TransferLedger::SettleInFlight(bool acknowledged, uint64_t beeps) {
    if (!inFlight) return;
    inFlight = false;
    Transfer& t = transfers.back();
    if (acknowledged) {
        if (t.event >= 0) EventAt(static_cast<uint64_t>(t.event)).fate = Fate::Acknowledged;
        return;
    }
    t.optional = true;
    if (t.event >= 0) Lose(static_cast<uint64_t>(t.event), beeps);
}

void TransferLedger::Taken(bool display, const std::string& text, uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(true, beeps);
    // The decoder queues its echo and steps the link at once, so the echo can be taken before
    // the decoder returns.
    if (lastReached >= 0 && queued.empty() && display) {
        Event& e = EventAt(static_cast<uint64_t>(lastReached));
        if (e.fate == Fate::Waiting && e.text == text) {
            e.fate = Fate::Queued;
            queued.push_back(static_cast<uint64_t>(lastReached));
        }
    }
    int64_t event = -1;
    // Only the soak's events are followed; any other message keeps its place in the order.
    if (display && !queued.empty() && EventAt(queued.front()).text == text) {
        event = static_cast<int64_t>(queued.front());
        queued.pop_front();
        Event& e = EventAt(static_cast<uint64_t>(event));
        e.fate = Fate::InFlight;
        e.transfer = static_cast<int64_t>(firstTransfer + transfers.size());
    }
    transfers.push_back({event, text, display, event < 0});
    inFlight = true;
    MaybeCompact();
}

void TransferLedger::GivenUp(uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(false, beeps);
}

void TransferLedger::Discarded(uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(false, beeps);
    for (uint64_t k : queued)
        Lose(k, beeps);
    queued.clear();
}

void TransferLedger::Echoed(const std::string& text, uint64_t beeps) {
    Resolve(beeps);
    if (greedy)
        MatchGreedily(text);
    else
        echoes.push_back(text);
    MaybeCompact();
}

// The echoes must be the transfers with only optional ones left out (equal texts, order kept).
// There are no more counts in a set than optional transfers among the first i, so the search
// stays linear in the transfers held.
TransferLedger::Reach TransferLedger::Forward(size_t count) const {
    Reach reach(count + 1);
    reach[0].push_back(0);
    for (size_t i = 0; i < count; ++i) {
        const Transfer& t = transfers[i];
        std::vector<size_t>& next = reach[i + 1];
        for (size_t matched : reach[i]) {
            if (t.display && matched < echoes.size() && echoes[matched] == t.text)
                next.push_back(matched + 1);
            if (t.optional) next.push_back(matched);
        }
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
    }
    return reach;
}

// One embedding of the first matched echoes into the first count transfers, chosen from the end
// with a match preferred; marks the events whose echo came.
void TransferLedger::Backtrack(const Reach& reach, size_t count, size_t matched) {
    for (size_t i = count; i-- > 0;) {
        const Transfer& t = transfers[i];
        const bool viaMatch = t.display && matched > 0 && echoes[matched - 1] == t.text &&
                              std::binary_search(reach[i].begin(), reach[i].end(), matched - 1);
        if (!viaMatch) continue;
        if (t.event >= 0) EventAt(static_cast<uint64_t>(t.event)).echoed = true;
        --matched;
    }
}

// Called once the losses told so far have been heard or not (Resolve), so that none of the
// events let go still waits for that.
void TransferLedger::MaybeCompact() {
    mostHeld = std::max(mostHeld, RecordsHeld());
    if (compactAfter == 0 || RecordsHeld() < compactAt) return;
    Compact();
    // Twice what is left, so that a stretch that cannot be decided yet costs no more than linear
    // time however long it grows.
    compactAt = 2 * RecordsHeld() + compactAfter;
}

// Decides the trail up to the latest point that every embedding, whatever comes later, must pass
// through: the latest count c of transfers whose set holds one count of echoes. Only the
// transfers settled count (the one in flight may still be given up), and c may not lie beyond the
// first point where all echoes seen so far can be matched: the echoes still to come could be
// matched before any later one. The choice made up to c is the one the end would make, since the
// choice from the end runs back through c.
void TransferLedger::Compact() {
    if (!greedy) {
        const size_t settled = transfers.size() - (inFlight ? 1 : 0);
        const Reach reach = Forward(settled);
        size_t limit = settled;
        bool embeds = true;
        for (size_t i = 0; i <= settled; ++i) {
            if (reach[i].empty()) {
                embeds = false;
                break;
            }
            if (reach[i].back() == echoes.size()) {
                limit = i;
                break;
            }
        }
        if (!embeds) {
            StartGreedy();
        } else {
            size_t cut = limit;
            while (cut > 0 && reach[cut].size() != 1)
                --cut;
            if (cut > 0) {
                const size_t matched = reach[cut].front();
                Backtrack(reach, cut, matched);
                transfers.erase(transfers.begin(), transfers.begin() + static_cast<std::ptrdiff_t>(cut));
                firstTransfer += cut;
                echoes.erase(echoes.begin(), echoes.begin() + static_cast<std::ptrdiff_t>(matched));
            }
        }
    }
    SettleEvents(false);
}

// No embedding: the link delivered something twice, out of order, or lost an acknowledged
// transfer. Each echo takes the next transfer with its text; those that fit none are counted.
void TransferLedger::StartGreedy() {
    greedy = true;
    greedyNext = firstTransfer;
    std::deque<std::string> waiting;
    waiting.swap(echoes);
    for (const std::string& text : waiting)
        MatchGreedily(text);
}

void TransferLedger::MatchGreedily(const std::string& text) {
    const uint64_t end = firstTransfer + transfers.size();
    uint64_t k = greedyNext;
    auto at = [this](uint64_t n) -> const Transfer& {
        return transfers[static_cast<size_t>(n - firstTransfer)];
    };
    while (k < end && !(at(k).display && at(k).text == text))
        ++k;
    if (k == end) {
        ++(text == lastGreedy ? figures.duplicates : figures.outOfOrder);
        return;
    }
    if (at(k).event >= 0) EventAt(static_cast<uint64_t>(at(k).event)).echoed = true;
    lastGreedy = text;
    greedyNext = k + 1;
    // The transfer in flight stays: it may still be given up.
    while (firstTransfer < greedyNext && !(inFlight && transfers.size() == 1)) {
        transfers.pop_front();
        ++firstTransfer;
    }
}

// Nothing that is still to come can change what the event's figures will be.
bool TransferLedger::Settled(uint64_t k, const Event& e) const {
    if (std::find(pendingHeard.begin(), pendingHeard.end(), k) != pendingHeard.end()) return false;
    const bool echoDecided = e.transfer < 0 || static_cast<uint64_t>(e.transfer) < Decided();
    switch (e.fate) {
    case Fate::Waiting: return !e.reached && k < nextReport; // its report will never arrive
    case Fate::Refused: return true;
    case Fate::Acknowledged:
    case Fate::LostAtStation: return echoDecided;
    case Fate::Queued:
    case Fate::InFlight: return false;
    }
    return false;
}

void TransferLedger::SettleEvents(bool atEnd) {
    while (!events.empty() && (atEnd || Settled(firstEvent, events.front()))) {
        Count(firstEvent, events.front());
        events.pop_front();
        ++firstEvent;
    }
}

void TransferLedger::Count(uint64_t k, const Event& e) {
    static const char* const FateNames[] = {"waiting",   "queued",       "refused by the queue",
                                            "in flight", "acknowledged", "lost at the station"};
    if (e.echoed) {
        ++figures.delivered;
        return;
    }
    if (e.fate == Fate::Queued || e.fate == Fate::InFlight) ++stillAtStation;
    ++figures.lost;
    if (!e.reached) {
        ++figures.lostAtUnit;
    } else if (e.fate == Fate::LostAtStation && e.heard) {
        ++figures.lostAccounted;
    } else {
        ++unheard;
        if (unheardLosses.size() < MaxUnheardLines)
            unheardLosses.push_back("event " + std::to_string(k + 1) + " \"" + e.text + "\": " +
                                    FateNames[static_cast<int>(e.fate)] + (e.heard ? "" : ", no beep"));
    }
}

void TransferLedger::Finish(uint64_t beeps, bool inFlightAcknowledged) {
    Resolve(beeps);
    // A transfer still unacknowledged stays in flight: its echo must have come, or it counts
    // as lost unheard.
    if (inFlightAcknowledged) SettleInFlight(true, beeps);
    if (!greedy) {
        const Reach reach = Forward(transfers.size());
        if (std::binary_search(reach.back().begin(), reach.back().end(), echoes.size()))
            Backtrack(reach, transfers.size(), echoes.size());
        else
            StartGreedy();
    }
    SettleEvents(true);
    figures.sent = sent;
    figures.givenUpByUnit = givenUpByUnit;
}

size_t TransferLedger::BytesHeld() const {
    size_t bytes = sizeof *this + events.size() * sizeof(Event) + transfers.size() * sizeof(Transfer) +
                   echoes.size() * sizeof(std::string) + queued.size() * sizeof(uint64_t) +
                   pendingHeard.capacity() * sizeof(uint64_t) +
                   unheardLosses.capacity() * sizeof(std::string);
    for (const Event& e : events)
        bytes += TextBytes(e.text);
    for (const Transfer& t : transfers)
        bytes += TextBytes(t.text);
    for (const std::string& s : echoes)
        bytes += TextBytes(s);
    for (const std::string& s : unheardLosses)
        bytes += TextBytes(s);
    return bytes + TextBytes(lastGreedy);
}
