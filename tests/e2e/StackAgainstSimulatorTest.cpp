// The station's own communication stack, with its QSerialPort component and Qt timers, against
// the unit simulator on a pseudo-terminal: link set-up, the identity report, commands arriving
// in the unit's state, a key report, the EEPROM round trip and the head link.
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "comms/StationUpcalls.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/SelectedModel.h"
#include "messages/Com_lvl2.h"
#include "messages/Txfunc_unit.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Ms = UnitSimProcess::Ms;

// Records the link text, the beeps and what reached the decoders of the jig it watches.
class Recorder : public StationUpcalls, public TMsgDecoders {
  public:
    // Takes both roles at once, so link events and decoded messages of the same jig end up in one
    // place. The jig keeps plain pointers, so the recorder has to outlive it.
    void Watch(TStackJig& jig) {
        jig.InstallUpcalls(this);
        jig.InstallDecoders(this);
    }

    void MonitorSetLinkText(const char* text) override { linkText = text; }
    void Beep() override { ++beeps; }
    void RxIdentityReport(const uint8_t* p) override { identity = {p[0], p[1], p[2]}; }
    // Gets the whole message, not just its payload: the length is in byte 4 and the text starts at
    // byte 5, so a length of 2 copies bytes 5 and 6.
    void RxReadResult(const uint8_t* m) override { readResult.assign(m + 5, m + 5 + m[4]); }
    // Keeps code and state as a pair, with state 0 for a press and 1 for a release.
    void RxKeyReport(const uint8_t* p) override { keys.push_back({p[0], p[1]}); }
    // The raw key byte, with the press bit still in it.
    void RxAspenKeyFrame(const uint8_t* m) override { headKeys.push_back(m[1]); }

    std::string linkText;
    int beeps = 0;
    std::vector<uint8_t> identity;
    std::vector<std::vector<uint8_t>> keys;
    std::string readResult;
    std::vector<uint8_t> headKeys;
};

class StackAgainstSimulator : public ::testing::Test {
  protected:
    // Brings the station up in the order it needs: directory, model, port and timers, recorder,
    // then opening and reset. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void StartStation(int32_t model) {
        ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
        SetSelectedModel(jig, model);
        jig.MakeSerialModule(std::make_unique<QtSerialPortComponent>(), std::make_unique<QtLinkTimer>(),
                             std::make_unique<QtLinkTimer>(), std::make_unique<QtLinkTimer>());
        // Installed before the port opens, so that the first link text and the beep of the reset
        // are not missed.
        recorder.Watch(jig);
        ASSERT_TRUE(OpenSerialPort(jig, ComPortNumber(jig.Dat)));
        FullLinkReset(jig);
    }
    // Closes the port while jig and recorder are still whole. The simulator is local to the test
    // body and is already gone by then.
    void TearDown() override { jig.COM_LVL0_Serial.reset(); }
    // Polls the simulator's state until the item has the value.
    bool SimShows(UnitSimProcess& sim, const std::string& item, const std::string& value) {
        // No answer within the two seconds counts as not yet equal, and the simulator is asked
        // again.
        return WaitFor([&] {
            const auto got = sim.ShowItem(item, Ms(2000));
            return got && *got == value;
        });
    }

    ScopedTempDir dir;
    // Declared before the jig and therefore destroyed after it, so the pointers the jig holds stay
    // valid for its whole life.
    Recorder recorder;
    TDecoderJig jig;
};

TEST_F(StackAgainstSimulator, LarchLinkIdentityCommandsKeysAndEeprom) {
    UnitSimProcess sim(dir.Path(), {"--model", "larch", "--version", "2.03"});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    StartStation(ModelLarch);

    // Waits for both because the link text and the identity report arrive separately; the trailing
    // space belongs to the text.
    ASSERT_TRUE(WaitFor([&] {
        return recorder.linkText == "Link Established " && !recorder.identity.empty();
    })) << "link text: "
        << recorder.linkText;
    // Type 3 followed by the version the simulator was started with, 2.03 split into 2 and 3.
    EXPECT_EQ(recorder.identity, (std::vector<uint8_t>{3, 2, 3}));
    EXPECT_EQ(recorder.beeps, 1); // the reset of Start only

    TxDisplayText(jig, 1, 1, 102, "Key 5");
    TxContrast(jig, 9);
    EXPECT_TRUE(SimShows(sim, "DISPLAY row 1: ", "\" Key 5\""));
    // The item name ends before the space, so the value still begins with it.
    EXPECT_TRUE(SimShows(sim, "CONTRAST", " 9"));

    sim.Send("press 5");
    sim.Send("release 5");
    ASSERT_TRUE(WaitFor([&] { return recorder.keys.size() == 2; }));
    EXPECT_EQ(recorder.keys[0], (std::vector<uint8_t>{5, 0}));
    EXPECT_EQ(recorder.keys[1], (std::vector<uint8_t>{5, 1}));

    // The write is queued ahead of the read of the same address, so the two bytes read back must
    // be the ones just written.
    TxMemoryWrite(jig, 32, "OK");
    TxMemoryRead(jig, 32, 2);
    ASSERT_TRUE(WaitFor([&] { return !recorder.readResult.empty(); }));
    EXPECT_EQ(recorder.readResult, "OK");
    // Still one beep, so the link was not reset during the whole exchange.
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(jig.ComLvl2.Stats.QueueFullRefused, 0u);
}

TEST_F(StackAgainstSimulator, AspenHeadLink) {
    UnitSimProcess sim(dir.Path(), {"--model", "aspen"});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    StartStation(ModelAspen);

    // Only the link text is awaited here, not an identity report as for the Larch.
    ASSERT_TRUE(WaitFor([&] { return recorder.linkText == "Link Established "; }));
    sim.Send("press 2");
    ASSERT_TRUE(WaitFor([&] { return recorder.headKeys.size() == 1; }));
    // Code 2 with the press bit 0x80 added.
    EXPECT_EQ(recorder.headKeys[0], 0x82);

    TxHeadCommand(jig, 0xFF, 12);
    // The command 12 appears in the log as 0C. Each look at the log has a zero timeout, which
    // leaves the waiting to WaitFor.
    ASSERT_TRUE(sim.WaitForLine("RX 05 FF 0C", Ms(0)) ||
                WaitFor([&] { return sim.WaitForLine("RX 05 FF 0C", Ms(0)).has_value(); }));
    // Acknowledged: no repeats keep going out and the link is not reset.
    ASSERT_TRUE(WaitFor([&] { return jig.ComLvl1.RetryCount == 0; }));
    EXPECT_EQ(recorder.beeps, 1);
}

} // namespace

int main(int argc, char** argv) {
    // Qt's timers and serial port need an application object and its event loop, so it is made
    // before the tests run and lives until they have ended.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
