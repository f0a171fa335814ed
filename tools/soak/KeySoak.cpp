#include "KeySoak.h"

#include "SoakStation.h"
#include "TransferLedger.h"
#include "app/StationJig.h"
#include "comms/Com_lvl1.h"
#include "comms/LinkTable.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <random>
#include <vector>

namespace {
// Birch keys whose press echoes only their name (F1 and F2 start tests that echo more).
struct SoakKey {
    int code;
    const char* name;
};
constexpr SoakKey Keys[] = {{15, "KEY F3"}, {16, "KEY F4"}, {21, "PTT ON"}, {22, "HOOK"},  {23, "KEY UP"},
                            {24, "KEY DN"}, {26, "ON/OFF"}, {27, "VOL UP"}, {28, "VOL DN"}};
constexpr int KeyCount = static_cast<int>(sizeof Keys / sizeof Keys[0]);
const std::string ReleaseEcho = "      ";

// The text of a display text message at column 0, row 0, from a line "RX 00 A9 00 00 00 n 66
// <text> 00"; false for any other line.
bool EchoText(const QString& line, std::string& text) {
    static const QString prefix = QStringLiteral("RX 00 A9 00 00 00 ");
    if (!line.startsWith(prefix)) return false;
    const QStringList bytes = line.mid(prefix.size()).split(QLatin1Char(' '));
    text.clear();
    // bytes: count, attribute, text..., 0
    for (qsizetype i = 2; i + 1 < bytes.size(); ++i)
        text += static_cast<char>(bytes[i].toInt(nullptr, 16));
    return true;
}
// The unit gave one of its reports up: a line "GAVE UP <hex>".
bool GaveUpLine(const QString& line) {
    return line.startsWith(QStringLiteral("GAVE UP "));
}

// The echo text of a key report, from its two parameters (code, state 0 pressed or 1 released).
std::string EchoOf(const uint8_t* params) {
    if (params[1] != 0) return ReleaseEcho;
    for (const SoakKey& k : Keys)
        if (k.code == params[0]) return k.name;
    return {};
}

// The echo text of a queued message (its length byte first), if it is a display text at column
// 0, row 0: 00 A9 00 00 00 n attribute text... 00.
bool EchoTextOfMessage(const uint8_t* message, std::string& text) {
    const int n = message[0];
    if (n < 8 || message[1] != 0x00 || message[2] != 0xA9 || message[3] != 0 || message[4] != 0 ||
        message[5] != 0)
        return false;
    text.assign(reinterpret_cast<const char*>(&message[8]), static_cast<size_t>(n - 8));
    return true;
}

// Every message of the run followed through the station's stack: the reports its decoder takes
// in, what the link takes for a transfer and what a reset discards. Both hand every call on to
// the jig's own message layer and decoders.
class FollowedLinkTable : public TLinkTable {
  public:
    explicit FollowedLinkTable(TLinkTable& followed, const uint64_t& beeps)
        : messageLayer(followed), beeps(beeps) {}
    bool TakeNextMessage(uint8_t* out) override {
        if (!messageLayer.TakeNextMessage(out)) return false;
        ++taken;
        std::string text;
        const bool display = EchoTextOfMessage(out, text);
        if (trail) trail->Taken(display, text, beeps);
        return true;
    }
    void ClearQueue() override {
        if (trail) trail->Discarded(beeps);
        messageLayer.ClearQueue();
    }
    void DeliverTransfer(const uint8_t* bytes, int length) override {
        messageLayer.DeliverTransfer(bytes, length);
    }
    void DeliverHeadFrame(const uint8_t* bytes, int length) override {
        messageLayer.DeliverHeadFrame(bytes, length);
    }
    void TransmitReady() override { messageLayer.TransmitReady(); }
    bool MessagesWaiting() override { return messageLayer.MessagesWaiting(); }

    TransferLedger* trail = nullptr;
    // Messages the link took for a transfer: each has a sequence number of its own.
    uint64_t taken = 0;

  private:
    TLinkTable& messageLayer;
    const uint64_t& beeps;
};

// The station's own decoders, with the Birch key report seen on its way in.
class WatchedDecoders : public TMsgDecoders {
  public:
    explicit WatchedDecoders(TDecoderJig& jig) : jig(jig), decoders(jig.RxDecoders()) {}
    void RxVolumeReport(const uint8_t* params) override { decoders.RxVolumeReport(params); }
    void RxIdentityReport(const uint8_t* params) override { decoders.RxIdentityReport(params); }
    void RxReadResult(const uint8_t* message) override { decoders.RxReadResult(message); }
    // The soak's unit is a Birch: every key report is the Birch's.
    void RxKeyReport(const uint8_t* params) override {
        if (birchReportSeen) birchReportSeen(params);
        const int usedBefore = MsgQueueUsed(jig);
        if (trail) trail->ReachedStation(params[0], params[1] != 0 ? 1 : 0);
        decoders.RxKeyReport(params);
        if (trail) trail->Queued(MsgQueueUsed(jig) > usedBefore);
    }
    void RxAspenKeyFrame(const uint8_t* message) override { decoders.RxAspenKeyFrame(message); }

    std::function<void(const uint8_t*)> birchReportSeen;
    TransferLedger* trail = nullptr;

  private:
    TDecoderJig& jig;
    TMsgDecoders& decoders;
};

// The followers installed in jig while this exists; the jig's own table and decoders again after.
class FollowedStack {
  public:
    FollowedStack(TDecoderJig& jig, const uint64_t& beeps)
        : jig(jig), table(jig.MessageLayer(), beeps), decoders(jig) {
        jig.InstallDecoders(&decoders);
        jig.InstallLinkTable(&table);
    }
    ~FollowedStack() {
        StopFollowingLink();
        jig.InstallDecoders(&jig.RxDecoders());
    }
    FollowedStack(const FollowedStack&) = delete;
    FollowedStack& operator=(const FollowedStack&) = delete;

    void StopFollowingLink() { jig.InstallLinkTable(&jig.MessageLayer()); }
    void Trail(TransferLedger* trail) { table.trail = decoders.trail = trail; }

    TDecoderJig& jig;
    FollowedLinkTable table;
    WatchedDecoders decoders;
};
} // namespace

KeySoakResult RunKeySoak(const KeySoakOptions& options) {
    KeySoakResult result;
    SoakStation station;
    // Paces the run (the window, the keys free to press); the trail decides the figures.
    EchoLedger ledger;
    TransferLedger exact;
    QElapsedTimer sinceEcho;
    sinceEcho.start();
    station.onLine = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("STATS "))) result.unitStats = line.toStdString();
        std::string text;
        if (GaveUpLine(line)) {
            ledger.GaveUpAtUnit();
            exact.GaveUpAtUnit();
        }
        if (!EchoText(line, text)) return;
        ledger.Echoed(text, station.bridge.beeps);
        exact.Echoed(text, station.bridge.beeps);
        sinceEcho.restart();
    };
    QStringList args{"--model",   "birch",
                     "--drop",    QString::number(options.drop),
                     "--corrupt", QString::number(options.corrupt),
                     "--seed",    QString::number(options.seed),
                     "--dup-ack", QString::number(options.dupAck)};
    if (options.ackEcho) args << QStringLiteral("--ack-echo");
    if (options.restart > 0) args << QStringLiteral("--restart") << QString::number(options.restart);
    if (!station.StartSimulator(args)) {
        result.error = "the simulator did not start";
        return result;
    }
    station.CreateStation();
    TStationJig& jig = station.Jig();
    FollowedStack followed(jig, station.bridge.beeps);
    followed.decoders.birchReportSeen = [&](const uint8_t* params) { ledger.ReachedStation(EchoOf(params)); };
    if (!station.StartAndWaitForLink()) {
        result.error = "the link did not come up: " + station.LinkText().toStdString();
        return result;
    }
    // Let the answers to the identity report settle before counting.
    RunFor(300);
    result.started = true;
    followed.Trail(&exact);
    station.bridge.onMessageLost = [&] { exact.GivenUp(station.bridge.beeps); };
    const uint64_t beepsBefore = station.bridge.beeps;
    const uint64_t resetsBefore = jig.ComLvl1.Stats.FullLinkResets;
    const uint64_t transfersLostBefore = jig.ComLvl1.Stats.TransfersLost;
    const TComLvl1Stats statsBefore = jig.ComLvl1.Stats;
    const uint64_t lostNoticesBefore = station.bridge.lostNotices;
    auto memory = [&] {
        return TakeMemoryFigures(jig, station.bridge.traceBytes, ledger.BytesHeld() + exact.BytesHeld(),
                                 exact.RecordsHeld());
    };
    result.memoryStart = memory();
    const uint64_t takenBefore = followed.table.taken;

    std::mt19937 random(options.seed);
    int lastKey = -1;
    bool pressed = false;
    uint64_t sent = 0;
    uint64_t target = options.events;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer lastSent;
    QEventLoop loop;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        // Beyond the window only when nothing has come for a while, so that events lost in a
        // reset are followed by later ones that show the loss.
        const bool stalled = sinceEcho.elapsed() > 1500;
        if (options.maxSeconds > 0 && static_cast<double>(clock.elapsed()) > options.maxSeconds * 1000.0)
            target = sent;
        // A key whose press still waits for its echo is not pressed again while another is free:
        // after a reset its echo could not be told from the earlier one's. (When every key waits,
        // lost presses among them show only by a later echo, so one is pressed all the same.)
        int key = -1;
        if (!pressed) {
            std::vector<int> free, other;
            for (int k = 0; k < KeyCount; ++k)
                if (k != lastKey) (ledger.Waiting(Keys[k].name) ? other : free).push_back(k);
            const std::vector<int>& from = free.empty() ? other : free;
            key = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
        }
        if (sent < target && (ledger.Waiting() < static_cast<uint64_t>(options.window) || stalled)) {
            if (!pressed) {
                lastKey = key;
                ledger.Sent(Keys[key].name, station.bridge.beeps);
                exact.Sent(Keys[key].code, 0, Keys[key].name);
                station.Send(QStringLiteral("press %1").arg(Keys[key].code));
            } else {
                ledger.Sent(ReleaseEcho, station.bridge.beeps);
                exact.Sent(Keys[lastKey].code, 1, ReleaseEcho);
                station.Send(QStringLiteral("release %1").arg(Keys[lastKey].code));
            }
            pressed = !pressed;
            ++sent;
            if (stalled) sinceEcho.restart();
            if (options.progress && sent % 1000 == 0) options.progress(ledger.Figures(), memory());
        }
        // Done when everything is settled, or nothing has come for long after the last event
        // while the station's link is up with nothing left to send (at high loss a set-up may
        // still hold echoes back after 10 s), or at the latest two minutes after it.
        if (sent == target && !lastSent.isValid()) lastSent.start();
        const bool idle = jig.ComLvl1.LinkState == LinkEstablished && MsgQueueEmpty(jig) &&
                          jig.ComLvl1.NextSendSeq == jig.ComLvl1.LastAckSeq;
        if (sent == target &&
            (ledger.Waiting() == 0 || (sinceEcho.elapsed() > 10000 && idle) || lastSent.elapsed() > 120000))
            loop.quit();
    });
    pump.start(1);
    loop.exec();
    pump.stop();
    result.memoryEnd = memory();
    result.ledgerMostRecords = exact.MostRecordsHeld();

    ledger.Finish(station.bridge.beeps);
    exact.Finish(station.bridge.beeps, jig.ComLvl1.NextSendSeq == jig.ComLvl1.LastAckSeq);
    followed.Trail(nullptr);
    station.bridge.onMessageLost = nullptr;
    followed.StopFollowingLink();
    followed.decoders.birchReportSeen = nullptr;
    // What the unit counted: the faults it made (repeated acknowledgements among them).
    station.Send(QStringLiteral("stats"));
    RunFor(300);
    result.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    result.echoes = exact.Figures();
    result.byTextAlone = ledger.Figures();
    result.unheardLosses = exact.UnheardLosses();
    result.unheard = exact.Unheard();
    result.waitingAtEnd = exact.StillAtStation();
    result.beeps = station.bridge.beeps - beepsBefore;
    result.fullLinkResets = jig.ComLvl1.Stats.FullLinkResets - resetsBefore;
    result.transfersLost = jig.ComLvl1.Stats.TransfersLost - transfersLostBefore;
    result.creditStalls = jig.ComLvl1.Stats.CreditStalls - statsBefore.CreditStalls;
    result.setUpRestarts = jig.ComLvl1.Stats.SetUpRestarts - statsBefore.SetUpRestarts;
    result.lostNotices = station.bridge.lostNotices - lostNoticesBefore;
    result.stationTransfers = followed.table.taken - takenBefore;
    return result;
}
