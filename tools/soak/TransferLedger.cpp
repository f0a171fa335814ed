#include "TransferLedger.h"

#include <algorithm>

void TransferLedger::Sent(int code, int state, std::string text) {
    events.push_back({code, state, std::move(text)});
}

bool TransferLedger::ReachedStation(int code, int state) {
    size_t k = nextReport;
    while (k < events.size() && (events[k].code != code || events[k].state != state))
        ++k;
    if (k == events.size()) {
        lastReached = -1;
        return false;
    }
    events[k].reached = true;
    nextReport = k + 1;
    lastReached = static_cast<long>(k);
    return true;
}

void TransferLedger::Queued(bool queued) {
    if (lastReached < 0) return;
    Event& e = events[static_cast<size_t>(lastReached)];
    if (e.fate != Fate::Waiting) {
        // Taken for a transfer already, while the decoder was still at work.
    } else if (queued) {
        e.fate = Fate::Queued;
        this->queued.push_back(static_cast<size_t>(lastReached));
    } else {
        e.fate = Fate::Refused;
    }
    lastReached = -1;
}

void TransferLedger::Resolve(uint64_t beeps) {
    for (size_t k : pendingHeard)
        events[k].heard = beeps > events[k].beepsAtLoss;
    pendingHeard.clear();
}

void TransferLedger::Lose(size_t event, uint64_t beeps) {
    events[event].fate = Fate::LostAtStation;
    events[event].beepsAtLoss = beeps;
    pendingHeard.push_back(event);
}

void TransferLedger::SettleInFlight(bool acknowledged, uint64_t beeps) {
    if (!inFlight) return;
    inFlight = false;
    Transfer& t = transfers.back();
    if (acknowledged) {
        if (t.event >= 0) events[static_cast<size_t>(t.event)].fate = Fate::Acknowledged;
        return;
    }
    t.optional = true;
    if (t.event >= 0) Lose(static_cast<size_t>(t.event), beeps);
}

void TransferLedger::Taken(bool display, const std::string& text, uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(true, beeps);
    // The decoder queues its echo and steps the link at once, so the echo can be taken before
    // the decoder returns.
    if (lastReached >= 0 && queued.empty() && display) {
        Event& e = events[static_cast<size_t>(lastReached)];
        if (e.fate == Fate::Waiting && e.text == text) {
            e.fate = Fate::Queued;
            queued.push_back(static_cast<size_t>(lastReached));
        }
    }
    long event = -1;
    // Only the soak's events are followed; any other message keeps its place in the order.
    if (display && !queued.empty() && events[queued.front()].text == text) {
        event = static_cast<long>(queued.front());
        queued.pop_front();
        events[static_cast<size_t>(event)].fate = Fate::InFlight;
    }
    transfers.push_back({event, text, display, event < 0});
    inFlight = true;
}

void TransferLedger::GivenUp(uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(false, beeps);
}

void TransferLedger::Discarded(uint64_t beeps) {
    Resolve(beeps);
    SettleInFlight(false, beeps);
    for (size_t k : queued)
        Lose(k, beeps);
    queued.clear();
}

void TransferLedger::Echoed(const std::string& text, uint64_t beeps) {
    Resolve(beeps);
    echoes.push_back(text);
}

// Finds an embedding of the echoes into the transfers (equal texts, order kept) that leaves out
// only optional transfers. reach[i] holds the counts of transfers left out among the first i
// that some embedding allows; there are no more of them than optional transfers, so the search
// stays linear in the run.
bool TransferLedger::Embed() {
    const size_t n = transfers.size();
    std::vector<std::vector<size_t>> reach(n + 1);
    reach[0].push_back(0);
    for (size_t i = 0; i < n; ++i) {
        const Transfer& t = transfers[i];
        for (size_t skipped : reach[i]) {
            const size_t matched = i - skipped;
            if (t.display && matched < echoes.size() && echoes[matched] == t.text)
                reach[i + 1].push_back(skipped);
            if (t.optional) reach[i + 1].push_back(skipped + 1);
        }
        std::vector<size_t>& r = reach[i + 1];
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
    }
    if (echoes.size() > n) return false;
    size_t skipped = n - echoes.size();
    if (!std::binary_search(reach[n].begin(), reach[n].end(), skipped)) return false;
    for (size_t i = n; i-- > 0;) {
        const Transfer& t = transfers[i];
        const size_t matched = i - skipped;
        const bool viaMatch = t.display && matched < echoes.size() && echoes[matched] == t.text &&
                              std::binary_search(reach[i].begin(), reach[i].end(), skipped);
        if (viaMatch) {
            if (t.event >= 0) events[static_cast<size_t>(t.event)].echoed = true;
        } else {
            --skipped;
        }
    }
    return true;
}

// No embedding: the link delivered something twice, out of order, or lost an acknowledged
// transfer. Each echo takes the next transfer with its text; those that fit none are counted.
void TransferLedger::EmbedGreedily() {
    size_t next = 0;
    std::string last;
    for (const std::string& text : echoes) {
        size_t k = next;
        while (k < transfers.size() && !(transfers[k].display && transfers[k].text == text))
            ++k;
        if (k == transfers.size()) {
            ++(text == last ? figures.duplicates : figures.outOfOrder);
            continue;
        }
        if (transfers[k].event >= 0) events[static_cast<size_t>(transfers[k].event)].echoed = true;
        last = text;
        next = k + 1;
    }
}

void TransferLedger::Finish(uint64_t beeps, bool inFlightAcknowledged) {
    Resolve(beeps);
    // A transfer still unacknowledged stays in flight: its echo must have come, or it counts
    // as lost unheard.
    if (inFlightAcknowledged) SettleInFlight(true, beeps);
    if (!Embed()) EmbedGreedily();
    figures.sent = events.size();
    figures.givenUpByUnit = givenUpByUnit;
    static const char* const FateNames[] = {"waiting",   "queued",       "refused by the queue",
                                            "in flight", "acknowledged", "lost at the station"};
    for (size_t k = 0; k < events.size(); ++k) {
        const Event& e = events[k];
        if (e.echoed) {
            ++figures.delivered;
            continue;
        }
        if (e.fate == Fate::Queued || e.fate == Fate::InFlight) ++stillAtStation;
        ++figures.lost;
        if (!e.reached)
            ++figures.lostAtUnit;
        else if (e.fate == Fate::LostAtStation && e.heard)
            ++figures.lostAccounted;
        else {
            ++unheard;
            unheardLosses.push_back("event " + std::to_string(k + 1) + " \"" + e.text + "\": " +
                                    FateNames[static_cast<int>(e.fate)] + (e.heard ? "" : ", no beep"));
        }
    }
}
