// Frame check, frame building and receiving, beside a plain bitwise CRC-16 over the same bytes.
#include "StackFixture.h"
#include "comms/COM_LVL00.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Works from the low bit up, hence the right shift and 0xA001, which is the polynomial 0x8005 with
// its bits reversed. The register starts at 0xFFFF and is inverted at the end, so no bytes at all
// give 0, and the ASCII digits "123456789" give 0xB4C8.
uint16_t BitwiseCrc16Usb(const uint8_t* data, int n) {
    uint16_t c = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    }
    return static_cast<uint16_t>(c ^ 0xFFFF);
}

// The same bytes at each call, so both checks work on equal data. The cast wraps at 256: index 8
// gives 255, index 9 gives 286, stored as 30.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 31 + 7);
    return v;
}

// The data is made before the loop and so is not timed. DoNotOptimize keeps the compiler from
// dropping a result that nothing reads.
void BM_FrameCheckTable(benchmark::State& state) {
    const auto data = Bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FrameCheck(data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameCheckTable)->Arg(16)->Arg(255);

// Same sizes and bytes as the table benchmark, so the two bytes-per-second figures can be compared
// directly.
void BM_FrameCheckBitwise(benchmark::State& state) {
    const auto data = Bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BitwiseCrc16Usb(data.data(), static_cast<int>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameCheckBitwise)->Arg(16)->Arg(255);

// A key echo as the link sends it: link header and a display text of 14 characters.
const std::vector<uint8_t> KeyEcho =
    Hex("16 04 05 01 00 00 A9 01 01 00 0F 66 4B 65 79 20 35 20 20 20 20 20 20 20 20 20 00");

void BM_SendLongFrame(benchmark::State& state) {
    StackFixture stack;
    auto& jig = stack.jig;
    for (auto _ : state) {
        SendLongFrame(jig, KeyEcho.data());
        // Emptied in each iteration, inside the timing, so that the recorded bytes and trace lines
        // do not pile up over a long run.
        stack.port->written.clear();
        stack.upcalls.traceLines.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendLongFrame);

// Stands in as the frame handler, so that the receive benchmarks stop at the receiver and no link
// work is timed.
void NoLink(TLinkJig&) {}

// A stream of typical frames: key reports, acknowledgements and link requests.
std::vector<uint8_t> TypicalStream() {
    // The frames are built by the station's own sender and read back from what the fixture's port
    // recorded. The 64 sends go round the four messages, 16 of each.
    StackFixture stack;
    auto& jig = stack.jig;
    const char* messages[] = {"0B 04 03 01 00 00 C1 00 00 00 02 05 00", "04 02 04 01 00",
                              "0B 04 04 01 00 00 C1 00 00 00 02 05 01", "04 01 0E 01 01"};
    for (int i = 0; i < 64; ++i)
        SendLongFrame(jig, Hex(messages[i % 4]).data());
    return stack.port->written;
}

void BM_ReceiveLongFrames(benchmark::State& state) {
    const std::vector<uint8_t> stream = TypicalStream();
    StackFixture stack;
    auto& jig = stack.jig;
    stack.port->Open();
    jig.ComLvl00.FrameHandler = &NoLink;
    // With no upcalls installed, recording the trace is not part of what is timed.
    jig.InstallUpcalls(nullptr);
    uint64_t frames = 0;
    for (auto _ : state) {
        const uint32_t before = jig.ComLvl00.Stats.FramesReceived;
        // Fed in pieces of at most 256 bytes, cut without regard to frame borders: 600 bytes would
        // go as 256, 256 and 88. A frame can therefore begin in one call and end in the next.
        for (size_t at = 0; at < stream.size(); at += 256) {
            const size_t n = std::min<size_t>(256, stream.size() - at);
            ReceiveBytesAndDrain(jig, stream.data() + at, static_cast<int>(n), false);
        }
        frames += jig.ComLvl00.Stats.FramesReceived - before;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    // Items are the frames the receiver itself counted, taken as the counter's growth in each
    // iteration, not the number sent.
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_ReceiveLongFrames);

void BM_ReceiveHeadFrames(benchmark::State& state) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 64; ++i) {
        // Odd turns set the top bit and the low part runs through 0 to 5: i = 7 gives 0x81.
        const uint8_t key = static_cast<uint8_t>((i & 1 ? 0x80 : 0) | (i % 6));
        for (uint8_t b : {SYN, DLE, STX, HeadDataFrame, uint8_t{0}, key, HeadChecksum(0, key)})
            stream.push_back(b);
        // Each turn adds a data frame of seven bytes and this acknowledgement of four, so the
        // stream is 64 times 11, or 704 bytes.
        for (uint8_t b : {SYN, DLE, STX, HeadAckFrame})
            stream.push_back(b);
    }
    StackFixture stack;
    auto& jig = stack.jig;
    stack.port->Open();
    jig.ComLvl00.FrameHandler = &NoLink;
    jig.InstallUpcalls(nullptr);
    uint64_t frames = 0;
    for (auto _ : state) {
        const uint32_t before = jig.ComLvl00.Stats.FramesReceived;
        // The whole stream goes in with one call, and the last argument is true here where the
        // long frames pass false.
        ReceiveBytesAndDrain(jig, stream.data(), static_cast<int>(stream.size()), true);
        frames += jig.ComLvl00.Stats.FramesReceived - before;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_ReceiveHeadFrames);

} // namespace

BENCHMARK_MAIN();
