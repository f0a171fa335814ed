#pragma once
// The long trace log beside the monitor's list: the last 100,000 trace lines with the time they
// were traced (milliseconds) and their direction. Both the slots and the text live in rings
// allocated once, so a line costs no allocation and the memory the log takes has a fixed bound
// (about 11 MB) however long the station runs. The text ring holds 100,000 lines of 96
// characters on average; should the lines be longer than that, the oldest go first, so that the
// log may then keep fewer than 100,000.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TraceDirection : uint8_t { Sent, Received };

struct TraceLogEntry {
    int64_t msSinceEpoch = 0;
    TraceDirection direction = TraceDirection::Received;
    std::string line;
};

class TraceLog {
  public:
    static constexpr int DefaultCapacity = 100000;
    static constexpr size_t TextBytesPerLine = 96;

    explicit TraceLog(int capacity = DefaultCapacity, size_t textBytes = 0);

    void Append(int64_t msSinceEpoch, TraceDirection direction, const char* line);
    void Clear();

    int Count() const { return count; }
    int Capacity() const { return static_cast<int>(ring.size()); }
    // Lines ever appended, including those the ring has since dropped.
    uint64_t Appended() const { return appended; }
    // Entry 0 is the oldest kept (a copy, for saving and for tests).
    TraceLogEntry Entry(int index) const;

    // "2024-05-01 14:03:07.125 TX 00 A9 ..." for each entry, oldest first, in local time.
    std::string Text() const;

  private:
    struct Slot {
        int64_t msSinceEpoch = 0;
        uint32_t offset = 0; // where the line starts in the text ring
        uint16_t length = 0;
        TraceDirection direction = TraceDirection::Received;
    };
    const Slot& SlotAt(int index) const;
    void DropOldest();

    std::vector<Slot> ring;
    // Written once when the log is made, so that all its pages are the station's from the start:
    // its memory does not creep up over the first hours of tracing (about 270,000 lines) and then
    // stop, which a bench watching the station's memory would take for a leak.
    std::unique_ptr<char[]> text;
    size_t textSize = 0;
    size_t textWrite = 0;
    size_t textUsed = 0;
    int first = 0;
    int count = 0;
    uint64_t appended = 0;
};
