#pragma once
// What the station wrote on the line, read back frame by frame with the unit simulator's own
// receivers, so that a reading of the station's bytes never goes through the station's codec.
#include "sim/Bytes.h"
#include "sim/LineFraming.h"
#include "sim/LineReceiver.h"

#include <cstdint>
#include <string>
#include <vector>

// One frame the station wrote: 'L' a long frame (its message, doubling removed, frame check
// verified), 'H' a head frame (its message bytes without the sum, sum verified; "06" for the
// acknowledgement), '?' bytes that made no good frame.
struct LineFrame {
    char kind = '?';
    std::vector<uint8_t> data;
    std::string Text() const { return std::string(1, kind) + " " + unitsim::HexString(data); }
};

// Every byte goes to both receivers; the one that completes a frame takes it and the other
// hunts afresh. After SYN DLE STX a first byte 05 or 06 is therefore a head frame, anything else
// a long frame. Bytes ahead of a good frame, a long frame that fails its check or breaks off,
// and a frame cut short at the end come out as '?' with the bytes concerned.
inline std::vector<LineFrame> ReadStationLine(const std::vector<uint8_t>& line) {
    unitsim::LongFrameReceiver longFrames;
    unitsim::HeadFrameReceiver headFrames;
    std::vector<LineFrame> frames;
    std::vector<uint8_t> pending; // bytes since the last good frame
    // The last frameSize pending bytes are the good frame just completed; any before it are not.
    auto completed = [&](char kind, const unitsim::Bytes& message, size_t frameSize) {
        if (pending.size() > frameSize)
            frames.push_back(
                {'?', std::vector<uint8_t>(pending.begin(), pending.end() - static_cast<long>(frameSize))});
        frames.push_back({kind, message});
        pending.clear();
    };
    // Pending bytes that made no frame, all but the last keep (the start of the next frame).
    auto lost = [&](size_t keep) {
        if (pending.size() > keep) {
            const auto end = pending.end() - static_cast<long>(keep);
            frames.push_back({'?', std::vector<uint8_t>(pending.begin(), end)});
            pending.erase(pending.begin(), end);
        }
    };

    for (uint8_t byte : line) {
        pending.push_back(byte);
        if (headFrames.Feed(byte)) {
            const unitsim::Bytes message = headFrames.Frame();
            completed('H', message, unitsim::EncodeHeadFrame(message).size());
            longFrames.Reset();
            continue;
        }
        const unitsim::ReceiverCounts before = longFrames.Counts();
        if (longFrames.Feed(byte)) {
            const unitsim::Bytes message = longFrames.Frame();
            completed('L', message, unitsim::EncodeLongFrame(message).size());
            headFrames.Reset();
            continue;
        }
        const unitsim::ReceiverCounts& after = longFrames.Counts();
        if (after.badCheck != before.badCheck || after.overlong != before.overlong) lost(0);
        // A long frame broken off by DLE STX: those two bytes, and a SYN before them, start the next.
        if (after.broken != before.broken) {
            const size_t n = pending.size();
            lost(byte != unitsim::kStx ? 0 : n >= 3 && pending[n - 3] == unitsim::kSyn ? 3 : 2);
        }
    }
    lost(0);
    return frames;
}
