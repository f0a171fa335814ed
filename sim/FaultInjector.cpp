/*
 * Turns one seeded state into repeatable fault decisions; each draw advances it, so the order of
 * calls shapes the outcome.
 */
#include "sim/FaultInjector.h"

namespace unitsim {

// splitmix64: small, and the same sequence on every machine for a given seed.
uint64_t FaultInjector::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double FaultInjector::Uniform() {
    // Keeping 53 bits fits a double exactly, so the result stays below 1.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

FaultInjector::Fate FaultInjector::Decide() {
    if (config_.drop <= 0.0 && config_.corrupt <= 0.0) return Fate::Pass;
    // One draw settles both faults: with drop 0.1 and corrupt 0.2, 0.05 drops, 0.25 corrupts and
    // 0.5 passes.
    const double u = Uniform();
    if (u < config_.drop) return Fate::Drop;
    if (u < config_.drop + config_.corrupt) return Fate::Corrupt;
    return Fate::Pass;
}

bool FaultInjector::RepeatAcknowledge() {
    return config_.dupAck > 0.0 && Uniform() < config_.dupAck;
}

bool FaultInjector::RestartSetUp() {
    return config_.restart > 0.0 && Uniform() < config_.restart;
}

void FaultInjector::Corrupt(Bytes& frame) {
    // Without this, a three-byte frame would make the modulo below divide by zero.
    if (frame.size() <= 3) return;
    const uint64_t r = Next();
    const size_t at = 3 + static_cast<size_t>(r % (frame.size() - 3));
    frame[at] = static_cast<uint8_t>(frame[at] ^ (1u << ((r >> 32) % 8)));
}

} // namespace unitsim
