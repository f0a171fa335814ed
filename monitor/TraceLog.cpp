/*
 * Keeps recent trace lines in two rings that advance together: fixed slots holding time,
 * direction, offset and length, and one character buffer holding the lines end to end. Append
 * makes room through DropOldest, so text leaves the buffer in the order it came in. Entry joins a
 * line that wraps round the buffer's end, and Text goes through Entry for the whole log.
 */
#include "monitor/TraceLog.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {
// The longest trace line: 255 bytes of three characters and the gap with its marker.
constexpr size_t LongestLine = 3 * 255 + 7;
} // namespace

// ring must stay declared before textSize, whose default reads ring.size(). A capacity of zero or
// less becomes one slot, which keeps the modulo by Capacity() defined.
TraceLog::TraceLog(int capacity, size_t textBytes)
    : ring(static_cast<size_t>(capacity > 0 ? capacity : 1)),
      textSize(textBytes ? textBytes : ring.size() * TextBytesPerLine) {
    text.reset(new char[textSize]());
}

// Needs count above zero. No text moves: lowering textUsed is enough, because the oldest line's
// bytes directly follow the free space that textWrite runs into.
void TraceLog::DropOldest() {
    textUsed -= ring[static_cast<size_t>(first)].length;
    first = (first + 1) % Capacity();
    --count;
}

void TraceLog::Append(int64_t msSinceEpoch, TraceDirection direction, const char* line) {
    // The cap of 772 characters also keeps the length within the slot's 16 bits, and the cap at
    // textSize lets the loop below end, since an emptied log then has room.
    const size_t length = std::min({std::strlen(line), LongestLine, textSize});
    while (count > 0 && (count == Capacity() || textUsed + length > textSize))
        DropOldest();

    Slot& slot = ring[static_cast<size_t>((first + count) % Capacity())];
    slot.msSinceEpoch = msSinceEpoch;
    slot.direction = direction;
    slot.offset = static_cast<uint32_t>(textWrite);
    slot.length = static_cast<uint16_t>(length);
    // With textSize 100, textWrite 90 and a line of 25, 10 characters go to the end and 15 to the
    // start, leaving textWrite at 15.
    const size_t before = std::min(length, textSize - textWrite);
    std::memcpy(text.get() + textWrite, line, before);
    std::memcpy(text.get(), line + before, length - before);
    textWrite = (textWrite + length) % textSize;
    textUsed += length;
    ++count;
    ++appended;
}

// Leaves appended alone, as it counts over the log's whole life.
void TraceLog::Clear() {
    first = 0;
    count = 0;
    textWrite = 0;
    textUsed = 0;
}

const TraceLog::Slot& TraceLog::SlotAt(int index) const {
    return ring[static_cast<size_t>((first + index) % Capacity())];
}

TraceLogEntry TraceLog::Entry(int index) const {
    const Slot& slot = SlotAt(index);
    TraceLogEntry entry;
    entry.msSinceEpoch = slot.msSinceEpoch;
    entry.direction = slot.direction;
    const size_t before = std::min<size_t>(slot.length, textSize - slot.offset);
    entry.line.assign(text.get() + slot.offset, before);
    entry.line.append(text.get(), slot.length - before);
    return entry;
}

std::string TraceLog::Text() const {
    std::string out;
    // 28 is the 23 characters of the stamp, 4 for the direction with its spaces and 1 for the
    // newline.
    out.reserve(textUsed + static_cast<size_t>(count) * 28);
    for (int i = 0; i < count; ++i) {
        const TraceLogEntry entry = Entry(i);
        const QByteArray stamp = QDateTime::fromMSecsSinceEpoch(entry.msSinceEpoch)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                     .toLatin1();
        out.append(stamp.constData(), static_cast<size_t>(stamp.size()));
        out.append(entry.direction == TraceDirection::Sent ? " TX " : " RX ");
        out.append(entry.line);
        out.push_back('\n');
    }
    return out;
}
