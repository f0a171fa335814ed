// Received frames through the link, the dispatch and every real decoder with the real panels
// (offscreen), for every model and link state. After every operation the stack's positions and
// buffers are in bounds, every key cell holds a colour, nothing beside the key cells and the
// model changed in the shared data, and the decoders' own values stay in their ranges.
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "StackFuzzing.h"
#include "app/StationBridge.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "decoders/SelectedModel.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MessageBoxes.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The station's upward calls, except the beep, which would only make noise here.
class QuietBridge : public StationBridge {
  public:
    using StationBridge::StationBridge;
    void Beep() override {}
};

// One jig of the station for the whole run, with its panels made once, as the station keeps its
// panels while it runs (and they are slow to make for every input). Every input starts the jig's
// stack, shared data and decoders' state from their program-start values, over a fresh port.
TStationJig* station = nullptr;

void RestoreStartState(TStationJig& jig) {
    jig.Dat = TDatUnit{};
    jig.ComLvl00 = TComLvl00State{};
    jig.ComLvl1 = TComLvl1State{};
    jig.ComLvl2 = TComLvl2State{};
    jig.ComRwe = TComRweState{};
    jig.Rxfunc = TRxfuncUnit{};
}

void CheckInvariants(TDecoderJig& jig, const TDatUnit& start) {
    CheckStackInvariants(jig);

    for (int32_t cell : jig.Dat.KeyResults)
        CHECK(cell >= 0 && cell <= 3);
    CHECK(jig.Dat.SelectedModel >= ModelNone && jig.Dat.SelectedModel <= ModelLarch);
    CHECK(std::memcmp(&jig.Dat.SettingsRecord, &start.SettingsRecord, sizeof start.SettingsRecord) == 0);
    CHECK(jig.Dat.DebugMode == start.DebugMode);

    CHECK(jig.Rxfunc.LcdContrastLevel >= 0 && jig.Rxfunc.LcdContrastLevel <= 15);
    CHECK(jig.Rxfunc.CharSetCounter >= 0 && jig.Rxfunc.CharSetCounter <= 255);
    for (int32_t digit : jig.Rxfunc.CharCodeDigits)
        CHECK(digit >= 0 && digit <= 15);
}

// A link transfer with the number the link expects (or any number), carrying a message laid
// out as the unit lays it out: 0, type, index word, count word, data.
void Transfer(TStackJig& jig, Input& in) {
    uint8_t* f = jig.ComLvl00.CurrentFrame;
    const uint8_t seqChoice = in.Byte();
    const uint8_t type = in.Byte();
    const int count = in.Byte() % 48;
    int n = 0;
    f[++n] = LinkTransferType;
    f[++n] = seqChoice & 0x80 ? seqChoice : jig.ComLvl1.NextRecvSeq;
    f[++n] = jig.ComLvl1.NextSendSeq;
    f[++n] = 1;
    f[++n] = 0;
    f[++n] = type;
    f[++n] = in.Byte();
    f[++n] = in.Byte();
    f[++n] = 0;
    f[++n] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i)
        f[++n] = in.Byte();
    f[0] = static_cast<uint8_t>(n);
    LinkStep(jig);
    jig.ComLvl00.CurrentFrame[0] = 0;
}

void HeadMessage(TStackJig& jig, Input& in) {
    uint8_t* b = jig.ComLvl2.MsgRxBuffer;
    b[0] = 3;
    b[1] = 5;
    b[2] = in.Byte();
    b[3] = in.Byte();
    MsgDispatchHead(jig);
}

void LineBytes(Input& in, FakeSerialPort& port) {
    const uint8_t n = in.Byte();
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(in.Byte());
    port.Feed(bytes);
}

void EstablishLink(TStackJig& jig, Input& in) {
    const uint8_t r = in.Byte();
    AcknowledgeSetUp(jig, r, in.Byte());
    jig.ComLvl1.NextSendSeq = jig.ComLvl1.LastAckSeq = in.Byte();
    jig.ComLvl1.NextRecvSeq = in.Byte();
}
} // namespace

// The font set-up of the offscreen platform keeps its caches until exit; it is not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    SetMessageBoxSink([](MessageKind, const QString&, const QString&) {});
    // The real decoders over the real panels, as the station's jig has them; the panels live as
    // long as the station's do, the Aspen panel as after its first click.
    station = new TStationJig;
    TStationJig& jig = *station;
    jig.TAspen_Form_Main = new TTAspen_Form_Main(jig);
    jig.TBirch_Form_Main = new TTBirch_Form_Main(jig);
    jig.TCedar_Form_Main = new TTCedar_Form_Main(jig);
    jig.TLarch_Form_Main = new TTLarch_Form_Main(jig);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    TStationJig& jig = *station;
    RestoreStartState(jig);
    FakeClock clock;
    auto line = std::make_unique<FakeSerialPort>();
    FakeSerialPort& port = *line;
    jig.MakeSerialModule(std::move(line), std::make_unique<FakeTimer>(clock),
                         std::make_unique<FakeTimer>(clock), std::make_unique<FakeTimer>(clock));
    QuietBridge bridge(jig);
    jig.InstallUpcalls(&bridge);
    jig.Dat.SettingsRecord.ComPortIndex = 2;
    jig.Dat.SettingsRecord.Reserved[27] = 0x5A;
    jig.Dat.DebugMode = 1;
    const TDatUnit start = jig.Dat;

    SetSelectedModel(jig, in.Byte() % 5);
    OpenSerialPort(jig, ComPortNumber(jig.Dat));
    FullLinkReset(jig);
    switch (in.Byte() % 3) {
    case 1: jig.ComLvl1.LinkState = LinkLostWait; break;
    case 2: EstablishLink(jig, in); break;
    default: break;
    }
    CheckInvariants(jig, start);

    for (int ops = 0; in.More() && ops < 128; ++ops) {
        switch (in.Byte() % 10) {
        case 0:
        case 1: Transfer(jig, in); break;
        case 2: FeedFrame(jig, in); break;
        case 3: FeedRxMessage(jig, in); break;
        case 4: HeadMessage(jig, in); break;
        case 5: LineBytes(in, port); break;
        case 6: LinkTimerExpired(jig, in.Byte() % 3); break;
        case 7: SetSelectedModel(jig, in.Byte() % 5); break;
        case 8: EstablishLink(jig, in); break;
        default:
            if (in.Byte() % 8 == 0) {
                CloseSerialPort(jig);
            } else {
                OpenSerialPort(jig, ComPortNumber(jig.Dat));
                FullLinkReset(jig);
            }
            break;
        }
        CheckInvariants(jig, start);
    }
    jig.InstallUpcalls(nullptr);
    jig.COM_LVL0_Serial.reset();
    return 0;
}
