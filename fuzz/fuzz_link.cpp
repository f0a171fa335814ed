// Arbitrary frames, timer expiries, queued messages, commands and model changes through the link
// and the dispatch of received messages, starting from any link state and model, and a unit on
// the other end that answers what the station sends, over time. After every operation the
// positions, counters and buffers of the stack must be in bounds and the outgoing queue must
// still hold whole messages; while the unit answers, the station's link requests keep to a few
// per tick of timer 0, however the unit answers them.
#include "StackFixture.h"
#include "StackFuzzing.h"
#include "StationLine.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "decoders/SelectedModel.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "messages/Txfunc_unit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Decoders that check their pointer and answer as the real ones do: a key report queues a text,
// an identity report selects the model it names.
class FuzzDecoders : public TMsgDecoders {
  public:
    explicit FuzzDecoders(TDecoderJig& jig) : jig(jig) {}
    void RxVolumeReport(const uint8_t* p) override { Check(p, 1); }
    void RxIdentityReport(const uint8_t* p) override {
        Check(p, 3);
        SetSelectedModel(jig, p[0] == 3   ? ModelLarch
                              : p[0] == 2 ? ModelCedar
                              : p[0] == 5 ? ModelBirch
                                          : ModelAspen);
        TxContrast(jig, 7);
    }
    void RxReadResult(const uint8_t* p) override { Check(p, 5); }
    void RxKeyReport(const uint8_t* p) override { Key(p); }
    void RxAspenKeyFrame(const uint8_t* p) override {
        Check(p, 2);
        TxHeadCommand(jig, p[0], p[1]);
    }

  private:
    void Check(const uint8_t* p, int bytes) const {
        const uint8_t* rx = jig.ComLvl2.MsgRxBuffer;
        CHECK(p >= rx && p + bytes <= rx + MsgRxBufferSize);
    }
    void Key(const uint8_t* p) {
        Check(p, 2);
        // Bounded nesting: each answer is a further link step inside this one.
        if (depth > 4) return;
        ++depth;
        TxDisplayText(jig, 1, 1, 102, p[1] ? "Released" : "Pressed");
        TxLeds(jig, p[0]);
        --depth;
    }

    TDecoderJig& jig;
    int depth = 0;
};

void LineBytes(Input& in, FakeSerialPort& port) {
    const uint8_t n = in.Byte();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(in.Byte());
    port.Feed(bytes);
}

void RawMessage(TStackJig& jig, Input& in) {
    uint8_t m[256];
    m[0] = in.Byte();
    for (int i = 1; i <= m[0]; ++i)
        m[i] = in.Byte();
    MsgQueuePut(jig, m);
    LinkStep(jig);
}

void Command(TStackJig& jig, Input& in) {
    char text[24];
    const uint8_t a = in.Byte(), b = in.Byte();
    const int textLength = in.Byte() % 23;
    for (int i = 0; i < textLength; ++i)
        text[i] = static_cast<char>(in.Byte() | 1);
    text[textLength] = '\0';
    switch (in.Byte() % 9) {
    case 0: TxLcdControl(jig, a, b, in.Byte(), in.Byte(), in.Word()); break;
    case 1: TxContrast(jig, a); break;
    case 2: TxContrastEx(jig, a, b); break;
    case 3: TxControlFlags(jig, a); break;
    case 4: TxLeds(jig, a); break;
    case 5: TxDisplayText(jig, a, b, 102, text); break;
    case 6: TxHeadCommand(jig, a, b); break;
    case 7: TxMemoryWrite(jig, a, text); break;
    default: TxMemoryRead(jig, a, b); break;
    }
}

void Exchange(TStackJig& jig, Input& in) {
    if (in.Byte() & 1) {
        const int address = static_cast<int16_t>(in.Word());
        const int length = static_cast<int16_t>(in.Word());
        RweStartRead(jig, address, length);
    } else {
        uint8_t source[BlockSendSourceSize];
        std::memset(source, in.Byte(), sizeof source);
        BlockSendStart(jig, source, in.Byte() % (BlockSendSourceBlocks + 2), in.Word());
    }
}

// The unit at the other end: reads what the station wrote with the simulator's receivers and
// answers each long frame in the way its kind does. Kinds: 0 answers a request with its own
// parameters by an acknowledge and any other request by its own; 1 answers every request with its
// own request; 2, as 0, and acknowledges every transfer, twice when told,
// and numbers transfers of its own. Parameters, credit and the time each answer takes come from
// the input.
struct Peer {
    uint8_t kind = 0, param1 = 14, param2 = 1, credit = 1, repeat = 0, sendSeq = 1;

    std::vector<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& f) {
        std::vector<std::vector<uint8_t>> out;
        if (f.size() < 3) return out;
        const bool ownParameters = f[1] == param1 && f[2] == param2;
        if (f[0] == LinkRequestType) {
            sendSeq = 1;
            if (kind != 1 && ownParameters)
                out.push_back({LinkAcknowledgeType, 1, credit, 0});
            else
                out.push_back({LinkRequestType, param1, param2, 1});
        } else if (f[0] == LinkTransferType) {
            const std::vector<uint8_t> ack = {LinkAcknowledgeType, static_cast<uint8_t>(f[1] + 1), credit, 0};
            out.push_back(ack);
            if (kind == 2 && (repeat & 1)) out.push_back(ack);
            if (kind == 2 && (repeat & 2))
                out.push_back({LinkTransferType, sendSeq++, 1, 0, 0, 0xC1, 0, 0, 0, 2, 5, 0});
        }
        return out;
    }
};

// The unit answers for rounds rounds, each a few milliseconds apart.
void Converse(Input& in, StackFixture& stack, Peer& peer) {
    auto& jig = stack.jig;
    const int rounds = 1 + in.Byte() % 64;
    const uint8_t stepMs = in.Byte();
    uint32_t requests = 0;
    const int ticksBefore = stack.timers[0]->fired;
    const uint32_t resetsBefore = jig.ComLvl1.Stats.FullLinkResets;
    const uint32_t restartsBefore = jig.ComLvl1.Stats.SetUpRestarts;
    // What the station wrote before is answered but not counted.
    std::vector<uint8_t> written = stack.port->TakeWritten();
    for (int round = 0; round < rounds; ++round) {
        for (const LineFrame& f : ReadStationLine(written)) {
            if (f.kind != 'L' || f.data.empty()) continue;
            if (round > 0 && f.data[0] == LinkRequestType) ++requests;
            for (const std::vector<uint8_t>& answer : peer.Answer(f.data))
                stack.port->Feed(unitsim::EncodeLongFrame(answer));
        }
        stack.clock.Advance(1 + stepMs % 50);
        CheckStackInvariants(jig);
        written = stack.port->TakeWritten();
    }
    // A link request at each tick, one answer to a frame per tick, one at each reset and each
    // set-up the unit restarts: a unit that answers every request at once must not draw more.
    const uint32_t ticks = static_cast<uint32_t>(stack.timers[0]->fired - ticksBefore);
    const uint32_t resets = jig.ComLvl1.Stats.FullLinkResets - resetsBefore;
    const uint32_t restarts = jig.ComLvl1.Stats.SetUpRestarts - restartsBefore;
    CHECK(requests <= 2 * (ticks + 1) + 2 * (resets + restarts));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    StackFixture stack;
    auto& jig = stack.jig;
    FuzzDecoders decoders(jig);
    jig.InstallDecoders(&decoders);

    // Any model and link state to start from, reached the way the station reaches them.
    SetSelectedModel(jig, in.Byte() % 5);
    OpenSerialPort(jig, ComPortNumber(jig.Dat));
    FullLinkReset(jig);
    switch (in.Byte() % 3) {
    case 1: jig.ComLvl1.LinkState = LinkLostWait; break;
    case 2: {
        const uint8_t r = in.Byte();
        AcknowledgeSetUp(jig, r, in.Byte());
    }
        // Sequence numbers anywhere, so that the wrap is reached.
        jig.ComLvl1.NextSendSeq = jig.ComLvl1.LastAckSeq = in.Byte();
        jig.ComLvl1.NextRecvSeq = in.Byte();
        break;
    default: break;
    }
    CheckStackInvariants(jig);
    Peer peer;
    peer.kind = in.Byte() % 3;
    peer.param1 = in.Byte();
    peer.param2 = in.Byte();
    peer.credit = in.Byte();
    peer.repeat = in.Byte();

    for (int ops = 0; in.More() && ops < 256; ++ops) {
        switch (in.Byte() % 12) {
        case 0: FeedFrame(jig, in); break;
        case 1: FeedRxMessage(jig, in); break;
        case 2: LinkTimerExpired(jig, in.Byte() % 3); break;
        case 3: stack.clock.Advance(static_cast<uint64_t>(in.Byte()) * 100); break;
        case 4: LineBytes(in, *stack.port); break;
        case 5: RawMessage(jig, in); break;
        case 6: Command(jig, in); break;
        case 7: Exchange(jig, in); break;
        case 8: MsgTxReady(jig); break;
        case 9: SetSelectedModel(jig, in.Byte() % 5); break;
        case 10: Converse(in, stack, peer); break;
        default:
            if (in.Byte() % 8 == 0) {
                CloseSerialPort(jig);
            } else {
                OpenSerialPort(jig, ComPortNumber(jig.Dat));
                FullLinkReset(jig);
            }
            break;
        }
        CheckStackInvariants(jig);
    }
    jig.InstallDecoders(nullptr);
    return 0;
}
