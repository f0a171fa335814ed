#pragma once
// The fault soak: the real station against the simulator playing a Birch with lost and damaged
// frames, keys pressed and released at random, every echo on the unit's display checked.
#include "EchoLedger.h"
#include "SoakMemory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KeySoakOptions {
    uint64_t events = 1000;
    double drop = 0.05;
    double corrupt = 0.01;
    double dupAck = 0.0;
    // Probability that the unit, instead of acknowledging a station transfer, starts the link
    // set-up anew (--restart): the station's transfer is then in flight when the request comes.
    double restart = 0.0;
    // The unit answers every acknowledge of the station with one of its own (--ack-echo).
    bool ackEcho = false;
    uint32_t seed = 1;
    // Events sent ahead of their echoes.
    int window = 4;
    // Stops sending after this long (0: no limit) and reports the events sent by then.
    double maxSeconds = 0;
    // Called now and then with the figures so far and the process's memory.
    std::function<void(const EchoFigures&, const MemoryFigures&)> progress;
};

struct KeySoakResult {
    bool started = false;
    std::string error;
    EchoFigures echoes;
    // The same events matched by echo text alone, as the soak once did (for comparison).
    EchoFigures byTextAlone;
    // Each loss not heard, as the exact accounting found it (the first hundred), and their number.
    std::vector<std::string> unheardLosses;
    uint64_t unheard = 0;
    uint64_t fullLinkResets = 0;   // the jig's ComLvl1.Stats.FullLinkResets during the run
    uint64_t beeps = 0;            // beeps the operator heard during the run
    uint64_t transfersLost = 0;    // the jig's ComLvl1.Stats.TransfersLost during the run
    uint64_t creditStalls = 0;     // of the resets, those for messages that waited for credit
    uint64_t setUpRestarts = 0;    // set-ups the unit started again while the link was up
    uint64_t lostNotices = 0;      // messages the operator was told were lost
    uint64_t waitingAtEnd = 0;     // events still queued or in flight at the station at the end
    uint64_t stationTransfers = 0; // transfers the station sent during the run, repeats not counted
    std::string unitStats;         // the simulator's STATS line at the end
    // Once the link is up, and as the last event settles (before the ledgers' final accounting).
    MemoryFigures memoryStart;
    MemoryFigures memoryEnd;
    uint64_t ledgerMostRecords = 0; // the most records the exact ledger held at once
    double seconds = 0;

    // The rule, and a beep for every reset and every lost transfer.
    bool Holds() const {
        return started && echoes.Holds() && beeps == fullLinkResets + lostNotices &&
               lostNotices == transfersLost;
    }
};

KeySoakResult RunKeySoak(const KeySoakOptions& options);
