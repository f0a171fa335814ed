#include "monitor/TraceLog.h"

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
