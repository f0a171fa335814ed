/*
 * Relays bytes between two descriptors on one thread and pairs each key report with the station's
 * answers to it. Run() polls both sides and hands what it reads to FromSimulator or FromStation,
 * which pass the bytes on and feed them to that direction's FrameSplitter. FromSimulator opens a
 * pending sample once a key report has been written; FromStation fills in the times and moves it
 * to the list that TakeSamples() empties. The splitters belong to the relay thread alone, while
 * the list is shared under samplesLock.
 */
#include "LineTap.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr uint8_t SYN = 0x16, DLE = 0x10, STX = 0x02, ETX = 0x03;
constexpr uint8_t LinkAcknowledgeType = 0x02, LinkTransferType = 0x04;
constexpr uint8_t KeyReportType = 0xC1, DisplayTextType = 0xA9;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
} // namespace

// Data() holds the finished frame only until the next byte is fed, because Hunt clears it.
// Example: 16 10 02 04 10 10 10 03 and two check bytes give the data 04 10 and a LineBytes() of
// 10.
bool FrameSplitter::Feed(uint8_t b) {
    ++lineBytes;
    switch (state) {
    case St::Hunt:
        lineBytes = 1;
        data.clear();
        state = b == SYN ? St::GotSyn : St::Hunt;
        return false;
    case St::GotSyn:
        // A repeated SYN begins the count again, so that only the last SYN before the DLE belongs
        // to the frame.
        if (b == SYN) lineBytes = 1;
        state = b == DLE ? St::GotDle : b == SYN ? St::GotSyn : St::Hunt;
        return false;
    case St::GotDle:
        if (b == SYN) lineBytes = 1;
        state = b == STX ? St::Data : b == SYN ? St::GotSyn : St::Hunt;
        return false;
    case St::Data:
        if (b == DLE)
            state = St::DataDle;
        else
            data.push_back(b);
        return false;
    case St::DataDle:
        if (b == DLE) {
            data.push_back(DLE);
            state = St::Data;
        } else {
            // A DLE followed by neither DLE nor ETX abandons the frame: Feed never reports it, and
            // the next byte starts a new hunt.
            state = b == ETX ? St::Check1 : St::Hunt;
        }
        return false;
    case St::Check1: state = St::Check2; return false;
    case St::Check2: state = St::Hunt; return true;
    }
    return false;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        // Interrupted before anything was written: try again. A short write is no error either,
        // the loop goes on from done.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

LineTap::LineTap(int station, int sim) : stationFd(station), simFd(sim) {}

LineTap::~LineTap() {
    Stop();
}

void LineTap::Start() {
    stopping = false;
    thread = std::thread([this] { Run(); });
}

void LineTap::Stop() {
    // Run() looks at this flag between polls, so the join waits for at most one poll timeout and
    // the relaying in hand. Calling Stop() twice, or before Start(), does no harm to the join.
    stopping = true;
    if (thread.joinable()) thread.join();
}

std::vector<KeySample> LineTap::TakeSamples() {
    std::lock_guard<std::mutex> hold(samplesLock);
    std::vector<KeySample> out;
    // A report still waiting for its echo is in pending, not here, and comes with a later call.
    out.swap(samples);
    return out;
}

void LineTap::Run() {
    uint8_t buffer[4096];
    while (!stopping) {
        pollfd fds[2] = {{stationFd, POLLIN, 0}, {simFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, 20);
        if (ready <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(stationFd, buffer, sizeof buffer);
            // Taken before the bytes are relayed and split, so that the relay's own work is not
            // counted as the station's.
            const Clock::time_point readAt = Clock::now();
            if (n > 0) FromStation(buffer, static_cast<int>(n), readAt);
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(simFd, buffer, sizeof buffer);
            if (n > 0) FromSimulator(buffer, static_cast<int>(n));
        }
    }
}

// written is the index of the first byte not yet passed on. A key report ending at index 18 of a
// 30-byte read sends bytes 0 to 18 at once and sets written to 19; the remaining 11 go out after
// the loop.
void LineTap::FromSimulator(const uint8_t* bytes, int n) {
    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (!toStation.Feed(bytes[i])) continue;
        ++framesToStation;
        const std::vector<uint8_t>& d = toStation.Data();
        // The size of 12 also covers the reads of d[10] and d[11] below.
        const bool keyReport = d.size() >= 12 && d[0] == LinkTransferType && d[5] == KeyReportType;
        if (!keyReport) continue;
        // The report's last byte goes to the station now; the stamp follows the write.
        const Clock::time_point writing = Clock::now();
        WriteAll(stationFd, bytes + written, static_cast<size_t>(i + 1 - written));
        bytesPassed += static_cast<uint64_t>(i + 1 - written);
        written = i + 1;
        std::lock_guard<std::mutex> hold(samplesLock);
        reportWrittenAt = Clock::now();
        // A report that comes before the last one got its echo takes its place, and the earlier
        // sample is never stored.
        pending = KeySample{};
        // A write of a few bytes takes microseconds; a longer one means this thread lost the
        // processor around it, and the station may have answered before the stamp was taken.
        pending.stampDoubtful = MsBetween(writing, reportWrittenAt) > 0.05;
        pending.key = d[10];
        pending.state = d[11];
        pending.reportLineBytes = toStation.LineBytes();
        awaiting = true;
    }
    if (written < n) {
        WriteAll(stationFd, bytes + written, static_cast<size_t>(n - written));
        bytesPassed += static_cast<uint64_t>(n - written);
    }
}

void LineTap::FromStation(const uint8_t* bytes, int n, Clock::time_point readAt) {
    WriteAll(simFd, bytes, static_cast<size_t>(n));
    bytesPassed += static_cast<uint64_t>(n);
    for (int i = 0; i < n; ++i) {
        if (!fromStation.Feed(bytes[i])) {
            // A frame spread over several reads keeps the time of the read that held its SYN, not
            // of the one that completed it.
            if (fromStation.JustStarted()) stationFrameStartedAt = readAt;
            continue;
        }
        ++framesFromStation;
        const std::vector<uint8_t>& d = fromStation.Data();
        if (!d.empty() && d[0] == LinkTransferType) ++transfersFromStation;
        std::lock_guard<std::mutex> hold(samplesLock);
        if (!awaiting || d.empty()) continue;
        // Stamped with the read that brought the frame's first byte.
        const double ms = MsBetween(reportWrittenAt, stationFrameStartedAt);
        if (d[0] == LinkAcknowledgeType && pending.ackMs < 0) pending.ackMs = ms;
        if (d.size() >= 6 && d[0] == LinkTransferType && d[5] == DisplayTextType) {
            pending.echoMs = ms;
            pending.echoLineBytes = fromStation.LineBytes();
            // The first display text closes the sample. Further texts before the next key report
            // are still counted as transfers, but not timed.
            samples.push_back(pending);
            awaiting = false;
        }
    }
}
