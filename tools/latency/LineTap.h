#pragma once
// The program's place on the line: it relays every byte between the station's pseudo-terminal
// and the simulator's, on a thread of its own, and time-stamps the frames as they pass. A key
// report is stamped when its last byte has been written to the station; the station's frames
// when their first byte has been read from it. So a latency taken here is the station's own
// turnaround (the kernel's pty hand-over both ways, the wake-up of its event loop, its work and
// its write), without the simulator's share.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// Splits one direction of the line into long frames: SYN DLE STX, data with doubled DLEs,
// DLE ETX and two check bytes. The check is not verified: the line is a pty and loses nothing.
class FrameSplitter {
  public:
    // Takes one byte; true when it completed a frame, whose data (doubling removed) is Data().
    bool Feed(uint8_t b);
    const std::vector<uint8_t>& Data() const { return data; }
    // Bytes of the frame on the line, header, doubling and check included.
    int LineBytes() const { return lineBytes; }
    // True right after the byte that may begin a frame (its SYN).
    bool JustStarted() const { return state == St::GotSyn && lineBytes == 1; }

  private:
    enum class St { Hunt, GotSyn, GotDle, Data, DataDle, Check1, Check2 } state = St::Hunt;
    std::vector<uint8_t> data;
    int lineBytes = 0;
};

// One key report and what the station answered to it.
struct KeySample {
    uint8_t key = 0;
    uint8_t state = 0;
    double ackMs = -1;  // to the first byte of the station's link acknowledge
    double echoMs = -1; // to the first byte of the link transfer with the display text
    int reportLineBytes = 0;
    int echoLineBytes = 0;
    bool stampDoubtful = false; // the relay was held up while writing the report
};

class LineTap {
  public:
    LineTap(int stationFd, int simFd);
    ~LineTap();
    LineTap(const LineTap&) = delete;
    LineTap& operator=(const LineTap&) = delete;

    void Start();
    void Stop();

    // Frames passed on so far, each way, and the station's link transfers among them.
    std::atomic<uint64_t> framesToStation{0};
    std::atomic<uint64_t> framesFromStation{0};
    std::atomic<uint64_t> transfersFromStation{0};
    std::atomic<uint64_t> bytesPassed{0};

    // Samples of the key reports passed since the last call.
    std::vector<KeySample> TakeSamples();

  private:
    void Run();
    void FromSimulator(const uint8_t* bytes, int n);
    void FromStation(const uint8_t* bytes, int n, Clock::time_point readAt);

    int stationFd;
    int simFd;
    std::atomic<bool> stopping{false};
    std::thread thread;
    FrameSplitter toStation;
    FrameSplitter fromStation;

    std::mutex samplesLock;
    std::vector<KeySample> samples;
    bool awaiting = false; // a key report went to the station; its answers are not all in
    KeySample pending;
    Clock::time_point reportWrittenAt;
    Clock::time_point stationFrameStartedAt;
};

// Writes all n bytes to a blocking descriptor; false on an error.
bool WriteAll(int fd, const uint8_t* bytes, size_t n);
