// Text typed into the serial monitor's send box, as UTF-16 code units: the parse accepts exactly
// the texts made of spaces and upper-case hexadecimal digits (in the characters it looks at),
// never writes past its 128-byte message, leaves the message untouched when it refuses, and an
// accepted message goes through the queue and the link like any other.
#include "StackFixture.h"
#include "StackFuzzing.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "monitor/MON_SendData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool linkUp = data[0] & 1;
    const size_t units = (size - 1) / 2;
    // Exactly as long as the text, so that reading past it is caught.
    auto text = std::make_unique<char16_t[]>(units + 1);
    for (size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    const int length = static_cast<int>(units);

    const int looked = std::min(length, SendDataMaxChars);
    int digits = 0;
    bool valid = true;
    for (int i = 0; i < looked; ++i) {
        if (text[i] == u' ') continue;
        if (!IsHexDigit(text[i])) valid = false;
        ++digits;
    }

    auto message = std::make_unique<uint8_t[][128]>(1);
    std::memset(message[0], 0xA5, sizeof message[0]);
    const bool accepted = ParseSendData(text.get(), length, message[0]);
    CHECK(accepted == valid);
    if (!accepted) {
        for (uint8_t b : message[0])
            CHECK(b == 0xA5);
        return 0;
    }
    CHECK(message[0][0] == digits / 2);
    CHECK(message[0][0] <= 127);

    // The send button's path: queued, then one link step.
    StackFixture stack;
    auto& jig = stack.jig;
    OpenSerialPort(jig, ComPortNumber(jig.Dat));
    FullLinkReset(jig);
    if (linkUp) {
        AcknowledgeSetUp(jig, 0, 1);
    }
    // The queue is empty after the reset, and a typed message is far smaller than it.
    CHECK(MsgQueueAndStep(jig, message[0]));
    CHECK(jig.ComLvl2.MsgTxQueue.readPos >= 0 && jig.ComLvl2.MsgTxQueue.readPos < MsgTxQueueSize);
    CHECK(jig.ComLvl2.MsgTxQueue.writePos >= 0 && jig.ComLvl2.MsgTxQueue.writePos < MsgTxQueueSize);
    return 0;
}
