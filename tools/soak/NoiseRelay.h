#pragma once
// A pty of our own between the station and the simulator: the station's side is a new pty
// (its COMN link points at the slave), the simulator's side is the simulator's own pty, opened
// raw. A thread copies bytes both ways and, while noise is on, writes random bytes to the
// station as fast as the pty takes them. Plain POSIX.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class NoiseRelay {
  public:
    // Opens the station's pty and the simulator's device; throws when either fails.
    explicit NoiseRelay(const std::string& simulatorDevice);
    ~NoiseRelay();
    NoiseRelay(const NoiseRelay&) = delete;
    NoiseRelay& operator=(const NoiseRelay&) = delete;

    const std::string& StationDevice() const { return stationSlave; }
    void SetNoise(bool on) { noise = on; }
    uint64_t NoiseBytes() const { return noiseBytes; }

  private:
    void Run();

    int master = -1;
    int slaveKeeper = -1; // keeps the pty usable while the station has it closed
    int simulator = -1;
    std::string stationSlave;
    std::atomic<bool> noise{false};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> noiseBytes{0};
    std::thread thread;
};
