#pragma once
// The two other faults, each against the real station and the simulator (Birch):
// the cable pulled out mid-test, and random bytes on the line while the link is up.
#include <cstdint>
#include <string>
#include <vector>

struct PulledCableResult {
    std::string error;         // empty when every step could be run
    bool portClosed = false;   // the station closed the port after the pull
    uint64_t notices = 0;      // times the operator was told (lost-port notices)
    uint64_t warnings = 0;     // warnings printed from the pull to the end of the CPU window
    uint64_t messageBoxes = 0; // message boxes in that time
    double cpuPercent = 0;     // CPU of the station in the window after the pull
    int cpuWindowMs = 0;
    bool linkBack = false; // Start after the simulator is back brings the link up
    bool keyAfter = false; // and a key press reaches the station again
};
PulledCableResult RunPulledCable(int cpuWindowMs);

struct LineNoiseResult {
    std::string error;
    uint64_t noiseBytes = 0;
    double seconds = 0;
    std::vector<uint64_t> residentKiB; // before, every few seconds of noise, after recovery
    bool stillRunning = false;         // the event loop kept turning during the noise
    bool linkBack = false;
    double recoverySeconds = 0;
    bool keyAfter = false;
    uint64_t beeps = 0;
    uint64_t badFrameCheck = 0, badAfterDle = 0, overlong = 0, ringFull = 0; // receiver drops
};
LineNoiseResult RunLineNoise(int noiseSeconds);
