// Arbitrary frames, timer expiries, queued messages, commands and model changes through the link
// and the dispatch of received messages, starting from any link state and model. After every
// operation the positions, counters and buffers of the stack must be in bounds and the outgoing
// queue must still hold whole messages.
#include "StackFixture.h"
#include "StackFuzzing.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "messages/Txfunc_unit.h"
#include "panels/SelectedModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Decoders that check their pointer and answer as the real ones do: a key report queues a text,
// an identity report selects the model it names.
namespace fuzz_decoders {
void Check(const uint8_t* p, int bytes) {
    const uint8_t* rx = ComLvl2.MsgRxBuffer;
    CHECK(p >= rx && p + bytes <= rx + MsgRxBufferSize);
}
int depth = 0;
void Key(const uint8_t* p) {
    Check(p, 2);
    // Bounded nesting: each answer is a further link step inside this one.
    if (depth > 4) return;
    ++depth;
    TxDisplayText(1, 1, 102, p[1] ? "Released" : "Pressed");
    TxLeds(p[0]);
    --depth;
}
void Volume(const uint8_t* p) {
    Check(p, 1);
}
void Identity(const uint8_t* p) {
    Check(p, 3);
    SetSelectedModel(p[0] == 3 ? ModelLarch : p[0] == 2 ? ModelCedar : p[0] == 5 ? ModelBirch : ModelAspen);
    TxContrast(7);
}
void ReadResult(const uint8_t* p) {
    Check(p, 5);
}
void AspenKey(const uint8_t* p) {
    Check(p, 2);
    TxHeadCommand(p[0], p[1]);
}
constexpr TMsgDecoders Table = {Volume, Identity, ReadResult, Key, Key, Key, AspenKey};
} // namespace fuzz_decoders

void LineBytes(Input& in, FakeSerialPort& port) {
    const uint8_t n = in.Byte();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(in.Byte());
    port.Feed(bytes);
}

void RawMessage(Input& in) {
    uint8_t m[256];
    m[0] = in.Byte();
    for (int i = 1; i <= m[0]; ++i)
        m[i] = in.Byte();
    MsgQueuePut(m);
    LinkStep();
}

void Command(Input& in) {
    char text[24];
    const uint8_t a = in.Byte(), b = in.Byte();
    const int textLength = in.Byte() % 23;
    for (int i = 0; i < textLength; ++i)
        text[i] = static_cast<char>(in.Byte() | 1);
    text[textLength] = '\0';
    switch (in.Byte() % 9) {
    case 0: TxLcdControl(a, b, in.Byte(), in.Byte(), in.Word()); break;
    case 1: TxContrast(a); break;
    case 2: TxContrastEx(a, b); break;
    case 3: TxControlFlags(a); break;
    case 4: TxLeds(a); break;
    case 5: TxDisplayText(a, b, 102, text); break;
    case 6: TxHeadCommand(a, b); break;
    case 7: TxMemoryWrite(a, text); break;
    default: TxMemoryRead(a, b); break;
    }
}

void Exchange(Input& in) {
    if (in.Byte() & 1) {
        const int address = static_cast<int16_t>(in.Word());
        const int length = static_cast<int16_t>(in.Word());
        RweStartRead(address, length);
    } else {
        uint8_t source[BlockSendSourceSize];
        std::memset(source, in.Byte(), sizeof source);
        BlockSendStart(source, in.Byte() % (BlockSendSourceBlocks + 2), in.Word());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    StackFixture stack;
    fuzz_decoders::depth = 0;
    MsgInstallDecoders(&fuzz_decoders::Table);

    // Any model and link state to start from, reached the way the station reaches them.
    SetSelectedModel(in.Byte() % 5);
    OpenSerialPort(ComPortNumber());
    FullLinkReset();
    switch (in.Byte() % 3) {
    case 1: ComLvl1.LinkState = LinkLostWait; break;
    case 2:
        ComLvl1.LinkState = LinkLostWait;
        ComLvl00.CurrentFrame[0] = 4;
        ComLvl00.CurrentFrame[1] = LinkAcknowledgeType;
        ComLvl00.CurrentFrame[2] = in.Byte();
        ComLvl00.CurrentFrame[3] = in.Byte();
        LinkStep();
        ComLvl00.CurrentFrame[0] = 0;
        // Sequence numbers anywhere, so that the wrap is reached.
        ComLvl1.NextSendSeq = ComLvl1.LastAckSeq = in.Byte();
        ComLvl1.NextRecvSeq = in.Byte();
        break;
    default: break;
    }
    CheckStackInvariants();

    for (int ops = 0; in.More() && ops < 256; ++ops) {
        switch (in.Byte() % 11) {
        case 0: FeedFrame(in); break;
        case 1: FeedRxMessage(in); break;
        case 2: LinkTimerExpired(in.Byte() % 3); break;
        case 3: stack.clock.Advance(static_cast<uint64_t>(in.Byte()) * 100); break;
        case 4: LineBytes(in, *stack.port); break;
        case 5: RawMessage(in); break;
        case 6: Command(in); break;
        case 7: Exchange(in); break;
        case 8: MsgTxReady(); break;
        case 9: SetSelectedModel(in.Byte() % 5); break;
        default:
            if (in.Byte() % 8 == 0) {
                CloseSerialPort();
            } else {
                OpenSerialPort(ComPortNumber());
                FullLinkReset();
            }
            break;
        }
        CheckStackInvariants();
    }
    MsgInstallDecoders(nullptr);
    return 0;
}
