#include "sim/LineReceiver.h"

#include "sim/LineFraming.h"

namespace unitsim {

void LongFrameReceiver::Reset() {
    state_ = State::Hunt;
    size_ = 0;
    overflowed_ = false;
}

void LongFrameReceiver::StartFrame() {
    size_ = 0;
    overflowed_ = false;
    state_ = State::Data;
}

void LongFrameReceiver::Store(uint8_t byte) {
    if (size_ == buffer_.size()) {
        overflowed_ = true;
        return;
    }
    buffer_[size_++] = byte;
}

bool LongFrameReceiver::Feed(uint8_t byte) {
    switch (state_) {
    case State::Hunt: // waits for SYN
        if (byte == kSyn) state_ = State::GotSyn;
        return false;
    case State::GotSyn: // waits for DLE; another SYN keeps us here
        state_ = byte == kDle ? State::GotDle : byte == kSyn ? State::GotSyn : State::Hunt;
        return false;
    case State::GotDle: // waits for STX
        if (byte == kStx)
            StartFrame();
        else
            state_ = byte == kSyn ? State::GotSyn : State::Hunt;
        return false;
    case State::Data: // message bytes until a DLE
        if (byte == kDle)
            state_ = State::DataDle;
        else
            Store(byte);
        return false;
    case State::DataDle: // a doubled DLE, or ETX ending the data
        if (byte == kDle) {
            Store(byte);
            state_ = State::Data;
        } else if (byte == kEtx) {
            state_ = State::Check1;
        } else {
            ++counts_.broken;
            // DLE STX here is the start of the next frame; a SYN may begin one.
            if (byte == kStx)
                StartFrame();
            else
                state_ = byte == kSyn ? State::GotSyn : State::Hunt;
        }
        return false;
    case State::Check1: // low byte of the frame check
        firstCheckByte_ = byte;
        state_ = State::Check2;
        return false;
    case State::Check2: { // high byte of the frame check
        state_ = State::Hunt;
        if (overflowed_) {
            ++counts_.overlong;
            return false;
        }
        FrameCheckRegister check;
        for (size_t i = 0; i < size_; ++i)
            check.Feed(buffer_[i]);
        check.Feed(kDle);
        check.Feed(kEtx);
        const uint16_t expected = check.Value();
        if ((expected & 0xFF) != firstCheckByte_ || (expected >> 8) != byte) {
            ++counts_.badCheck;
            return false;
        }
        ++counts_.frames;
        return true;
    }
    }
    return false;
}

void HeadFrameReceiver::Reset() {
    state_ = State::Hunt;
    size_ = 0;
}

bool HeadFrameReceiver::StartOrHunt(uint8_t byte) {
    state_ = byte == kSyn ? State::GotSyn : State::Hunt;
    return false;
}

bool HeadFrameReceiver::Feed(uint8_t byte) {
    switch (state_) {
    case State::Hunt: return StartOrHunt(byte); // waits for SYN
    case State::GotSyn:                         // waits for DLE
        if (byte == kDle) {
            state_ = State::GotDle;
            return false;
        }
        return StartOrHunt(byte);
    case State::GotDle: // waits for STX
        if (byte == kStx) {
            state_ = State::Kind;
            size_ = 0;
            return false;
        }
        return StartOrHunt(byte);
    case State::Kind: // 05 a data frame, 06 the acknowledgement (complete as it stands)
        if (byte == kHeadData) {
            buffer_[0] = byte;
            size_ = 1;
            state_ = State::Data1;
            return false;
        }
        if (byte == kHeadAck) {
            buffer_[0] = byte;
            size_ = 1;
            state_ = State::Hunt;
            ++counts_.frames;
            return true;
        }
        ++counts_.badKind;
        return StartOrHunt(byte);
    case State::Data1: // first data byte
        buffer_[1] = byte;
        state_ = State::Data2;
        return false;
    case State::Data2: // second data byte
        buffer_[2] = byte;
        state_ = State::Sum;
        return false;
    case State::Sum: { // sum of the six bytes before it
        state_ = State::Hunt;
        const uint8_t expected =
            static_cast<uint8_t>(kSyn + kDle + kStx + buffer_[0] + buffer_[1] + buffer_[2]);
        if (byte != expected) {
            ++counts_.badCheck;
            return false;
        }
        size_ = 3;
        ++counts_.frames;
        return true;
    }
    }
    return false;
}

} // namespace unitsim
