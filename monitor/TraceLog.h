#pragma once
// The long trace log beside the monitor's list: the last 100,000 trace lines with the time they
// were traced (milliseconds) and their direction, in a ring of slots made once. A slot keeps
// its string's storage when it is reused, so once the ring has gone round a line of no more
// than the slot's earlier length costs no allocation at all.
#include <cstdint>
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

    explicit TraceLog(int capacity = DefaultCapacity);

    void Append(int64_t msSinceEpoch, TraceDirection direction, const char* line);
    void Clear();

    int Count() const { return count; }
    int Capacity() const { return static_cast<int>(ring.size()); }
    // Lines ever appended, including those the ring has since dropped.
    uint64_t Appended() const { return appended; }
    // Entry 0 is the oldest kept.
    const TraceLogEntry& Entry(int index) const;

    // "2024-05-01 14:03:07.125 TX 00 A9 ..." for each entry, oldest first, in local time.
    std::string Text() const;

  private:
    std::vector<TraceLogEntry> ring;
    int first = 0;
    int count = 0;
    uint64_t appended = 0;
};
