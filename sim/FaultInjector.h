#pragma once
// Line faults for the station's reliability tests: each frame, in either direction, may be lost or
// damaged with a given probability, from a seeded generator so that a run can be repeated.
#include <cstdint>

#include "sim/Bytes.h"

namespace unitsim {

struct FaultConfig {
    double drop = 0.0;    // 0..1
    double corrupt = 0.0; // 0..1
    uint32_t delayMs = 0; // before every frame we send
    double dupAck = 0.0;  // 0..1: a link acknowledge sent twice, a keep-alive crossing a lost transfer
    double restart = 0.0; // 0..1: a station transfer answered with a new link set-up, not acknowledged
    uint64_t seed = 1;
};

class FaultInjector {
  public:
    enum class Fate { Pass, Drop, Corrupt };

    explicit FaultInjector(const FaultConfig& config) : config_(config), state_(config.seed) {}

    Fate Decide();
    // Whether to repeat this link acknowledge (or send a keep-alive across a lost transfer);
    // draws nothing while dupAck is 0, so the other faults keep their sequence for a seed.
    bool RepeatAcknowledge();
    // Whether to answer this station transfer by starting the link set-up anew instead of
    // acknowledging it; draws nothing while restart is 0.
    bool RestartSetUp();
    // Flips one bit in one byte after SYN DLE STX, so the frame still starts but fails its check.
    void Corrupt(Bytes& frame);
    uint32_t DelayMs() const { return config_.delayMs; }

  private:
    uint64_t Next();
    double Uniform();

    FaultConfig config_;
    uint64_t state_;
};

} // namespace unitsim
