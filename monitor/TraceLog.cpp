#include "monitor/TraceLog.h"

#include "comms/COM_LVL00.h"

#include <QDateTime>

#include <cstring>

TraceLog::TraceLog(int capacity) : ring(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}

void TraceLog::Append(int64_t msSinceEpoch, TraceDirection direction, const char* line) {
    const int capacity = Capacity();
    const int slot = (first + count) % capacity;
    TraceLogEntry& entry = ring[static_cast<size_t>(slot)];
    entry.msSinceEpoch = msSinceEpoch;
    entry.direction = direction;
    entry.line.assign(line);
    if (count < capacity)
        ++count;
    else
        first = (first + 1) % capacity;
    ++appended;
}

void TraceLog::Clear() {
    first = 0;
    count = 0;
}

const TraceLogEntry& TraceLog::Entry(int index) const {
    return ring[static_cast<size_t>((first + index) % Capacity())];
}

std::string TraceLog::Text() const {
    std::string text;
    size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += 27 + Entry(i).line.size() + 1;
    text.reserve(size);
    for (int i = 0; i < count; ++i) {
        const TraceLogEntry& entry = Entry(i);
        const QByteArray stamp = QDateTime::fromMSecsSinceEpoch(entry.msSinceEpoch)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                     .toLatin1();
        text.append(stamp.constData(), static_cast<size_t>(stamp.size()));
        text.append(entry.direction == TraceDirection::Sent ? " TX " : " RX ");
        text.append(entry.line);
        text.push_back('\n');
    }
    return text;
}

TraceDirection DirectionOfTraceLine(const char* line) {
    // Four bytes take "XX " each, then two spaces and the marker.
    constexpr size_t MarkerAt = 4 * 3 + 2;
    if (std::strlen(line) > MarkerAt)
        return line[MarkerAt] == 'T' ? TraceDirection::Sent : TraceDirection::Received;
    char received[TraceLineSize];
    BuildTraceLine(ComLvl00.CurrentFrame, false, received);
    return std::strcmp(received, line) == 0 ? TraceDirection::Received : TraceDirection::Sent;
}
