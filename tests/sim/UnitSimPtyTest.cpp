// The real simulator program on a real pseudo-terminal, with the station's side played by hand
// from the byte strings the station puts on the line. Each test runs in a temporary directory
// of its own and waits for conditions with generous bounds, never for fixed times.
#include "UnitSimProcess.h"
#include "sim/LineFraming.h"
#include "sim/LineReceiver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using unitsim::Bytes;
using unitsim::HexString;

namespace {

Bytes Hex(const std::string& text) {
    return unitsim::ParseHex(text).value();
}

// The station's end: the pty opened through the simulator's link, raw.
class StationPort {
  public:
    explicit StationPort(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~StationPort() { Close(); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    void Write(const std::string& hex) {
        const Bytes b = Hex(hex);
        ASSERT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }

    // The next long frame (or head frame) from the simulator, as its message bytes.
    std::optional<std::string> NextFrame(bool head = false, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (; used_ < received_.size(); ++used_) {
                const bool done = head ? headRx_.Feed(received_[used_]) : longRx_.Feed(received_[used_]);
                if (done) {
                    ++used_;
                    return HexString(head ? headRx_.Frame() : longRx_.Frame());
                }
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                uint8_t buffer[512];
                const ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n > 0) received_.insert(received_.end(), buffer, buffer + n);
            }
        }
        return std::nullopt;
    }
    // Reads frames until one equals want.
    bool WaitForFrame(const std::string& want, bool head = false) {
        for (auto f = NextFrame(head); f; f = NextFrame(head))
            if (*f == want) return true;
        return false;
    }
    const Bytes& Raw() const { return received_; }

  private:
    int fd_ = -1;
    Bytes received_;
    size_t used_ = 0;
    unitsim::LongFrameReceiver longRx_;
    unitsim::HeadFrameReceiver headRx_;
};

// Long frames of the station, as it puts them on the line.
const char* const kStationRequest = "16 10 02 01 0E 01 01 10 03 8A 09"; // 01 0E 01 01
const char* const kStationAck1 = "16 10 02 02 01 01 00 10 03 8F FB";    // 02 01 01 00
const char* const kStationAck2 = "16 10 02 02 02 01 00 10 03 CB FB";    // 02 02 01 00
const char* const kStationAck3 = "16 10 02 02 03 01 00 10 03 F6 3B";    // 02 03 01 00
const char* const kDisplayKey5 =                                        // "Key 5" at 1, 1
    "16 10 02 04 01 01 00 00 A9 01 01 00 06 66 4B 65 79 20 35 00 10 03 A7 37";
const char* const kWriteOk = "16 10 02 04 02 01 00 00 99 00 20 00 02 4F 4B 00 10 03 60 43";
const char* const kRead32 = "16 10 02 04 03 01 00 00 9A 00 20 00 02 10 03 63 7C";

class UnitSimPty : public testing::Test {
  protected:
    void StartSim(std::vector<std::string> args) {
        sim = std::make_unique<UnitSimProcess>(dir.Path(), std::move(args));
        ASSERT_TRUE(sim->Start()) << sim->Error();
        ASSERT_EQ(sim->LinkPath(), dir.Path() + "/COM1");
        port = std::make_unique<StationPort>(sim->LinkPath());
        ASSERT_TRUE(port->IsOpen()) << strerror(errno);
    }
    // The station's set-up: its request, the unit's request, its request again, the unit's
    // acknowledge, and the station's acknowledge on entering the established state.
    void BringLinkUp() {
        port->Write(kStationRequest);
        ASSERT_EQ(port->NextFrame(), "01 0E 01 01");
        port->Write(kStationRequest);
        ASSERT_EQ(port->NextFrame(), "02 01 01 00");
        ASSERT_TRUE(sim->WaitForLine("LINK UP"));
        port->Write(kStationAck1);
    }

    ScopedTempDir dir;
    std::unique_ptr<UnitSimProcess> sim;
    std::unique_ptr<StationPort> port;
};

} // namespace

TEST_F(UnitSimPty, LarchLinkIdentityKeyDisplayAndMemory) {
    StartSim({"--model", "larch"});
    BringLinkUp();
    ASSERT_EQ(port->NextFrame(), "04 01 01 00 00 B5 00 00 00 03 03 02 03"); // identity, version 2.03
    port->Write(kStationAck2);

    sim->Send("press 5");
    ASSERT_EQ(port->NextFrame(), "04 02 01 00 00 C1 00 00 00 02 05 00");
    port->Write(kStationAck3);

    // The station echoes the key on the display, and repeats it as if our acknowledge were lost.
    port->Write(kDisplayKey5);
    ASSERT_EQ(port->NextFrame(), "02 02 01 00");
    port->Write(kDisplayKey5);
    ASSERT_EQ(port->NextFrame(), "02 02 01 00");
    EXPECT_EQ(sim->ShowItem("DISPLAY row 1: "), "\" Key 5\"");
    EXPECT_EQ(sim->CountLines("RX 00 A9 01 01 00 06 66 4B 65 79 20 35 00"), 1u);

    port->Write(kWriteOk);
    ASSERT_EQ(port->NextFrame(), "02 03 01 00");
    port->Write(kRead32);
    ASSERT_EQ(port->NextFrame(), "02 04 01 00");
    ASSERT_EQ(port->NextFrame(), "04 03 01 00 00 B8 00 20 00 02 4F 4B"); // "OK" read back
    ASSERT_TRUE(sim->WaitForLine("RX 00 9A 00 20 00 02"));

    EXPECT_EQ(sim->Stop(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path() + "/COM1"));
}

TEST_F(UnitSimPty, AspenAcknowledgesHeadFramesAndSendsKeys) {
    StartSim({"--model", "aspen"});
    port->Write(kStationRequest); // sent to an Aspen after a reset too: ignored
    port->Write("16 10 02 05 FF 0C 38");
    ASSERT_EQ(port->NextFrame(true), "06");
    EXPECT_EQ(HexString(port->Raw()), "16 10 02 06"); // nothing else went out
    ASSERT_TRUE(sim->WaitForLine("RX 05 FF 0C"));
    EXPECT_EQ(sim->ShowItem("HEAD "), "segments 255 second 12 shows \"8.\"");

    sim->Send("press 2");
    ASSERT_EQ(port->NextFrame(true), "05 00 82");
    port->Write("16 10 02 06");
    sim->Send("release 2");
    ASSERT_EQ(port->NextFrame(true), "05 00 02");
}

TEST_F(UnitSimPty, SurvivesTheStationClosingAndReopeningThePort) {
    StartSim({});
    BringLinkUp();
    ASSERT_TRUE(port->WaitForFrame("04 01 01 00 00 B5 00 00 00 03 03 02 03"));
    port->Write(kStationAck2);
    port->Close();
    sim->Send("show");
    ASSERT_TRUE(sim->WaitForLine("END"));

    // Start again: the station's full link reset begins with its request.
    port = std::make_unique<StationPort>(sim->LinkPath());
    ASSERT_TRUE(port->IsOpen());
    port->Write(kStationRequest);
    ASSERT_TRUE(sim->WaitForLine("LINK DOWN"));
    ASSERT_TRUE(port->WaitForFrame("01 0E 01 01"));
    port->Write(kStationRequest);
    ASSERT_TRUE(port->WaitForFrame("02 01 01 00"));
    port->Write(kStationAck1);
    ASSERT_TRUE(port->WaitForFrame("04 01 01 00 00 B5 00 00 00 03 03 02 03"));
    EXPECT_TRUE(sim->WaitForLine("LINK UP")); // the second one
    EXPECT_TRUE(sim->Running());
}

// What the simulator says on its error output when it refuses to start in folder; empty when it
// started after all (it is stopped after a few seconds then).
std::string RefusalIn(const std::string& folder) {
    const std::string command =
        "cd '" + folder + "' && timeout 5 '" + UnitSimProcess::DefaultExecutable() + "' 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string told;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        told.append(chunk, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? told : std::string();
}

TEST_F(UnitSimPty, ReplacesOnlyALinkASimulatorMadeAndRemovesItsOwnOnSigterm) {
    // A link that no simulator made stays, even one that leads nowhere (an adapter unplugged).
    const std::string link = dir.Path() + "/COM1";
    const std::string claim = dir.Path() + "/.COM1.unitsim";
    auto refusedFor = [&](const std::string& target) {
        SCOPED_TRACE(target);
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        const std::string told = RefusalIn(dir.Path());
        EXPECT_NE(told.find("COM1 is a link to " + target + ", which this simulator did not make"),
                  std::string::npos)
            << told;
        EXPECT_EQ(std::filesystem::read_symlink(link), target);
    };
    for (const char* target :
         {"/dev/null", "/dev/serial/by-id/usb-unplugged-adapter-if00-port0", "/dev/pts/999999"})
        refusedFor(target);
    EXPECT_FALSE(std::filesystem::exists(claim)) << "a refused start leaves nothing behind";

    // A running simulator's link is not taken over.
    std::filesystem::remove(link);
    StartSim({});
    const std::string second = RefusalIn(dir.Path());
    EXPECT_NE(second.find("COM1 belongs to a simulator that is running"), std::string::npos) << second;
    EXPECT_EQ(std::filesystem::read_symlink(link), sim->DevicePath());

    // A killed one's link is left behind, whether or not another program has its pty number by
    // now: that one is replaced.
    ASSERT_EQ(kill(sim->Pid(), SIGKILL), 0);
    sim->Stop();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    StartSim({});
    EXPECT_EQ(std::filesystem::read_symlink(link), sim->DevicePath());
    ASSERT_EQ(kill(sim->Pid(), SIGTERM), 0);
    EXPECT_EQ(sim->Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(std::filesystem::exists(claim));

    // Killed again, and someone puts a real port's link in its place: the record does not match.
    StartSim({});
    ASSERT_EQ(kill(sim->Pid(), SIGKILL), 0);
    sim->Stop();
    refusedFor("/dev/serial/by-id/usb-replugged-adapter-if00-port0");
}

TEST_F(UnitSimPty, KeepsAnsweringWhileNobodyReadsItsOutput) {
    StartSim({"--no-identity"});
    BringLinkUp();
    // Far more RX lines than a pipe holds, without reading any of them.
    const int transfers = 1500;
    for (int i = 1; i <= transfers; ++i) {
        const Bytes transfer = {0x04, static_cast<uint8_t>(i),
                                0x01, 0x00,
                                0x00, 0xA9,
                                0x00, 0x02,
                                0x00, 0x28,
                                0x66, 'a',
                                'b',  'c',
                                'd',  'e',
                                'f',  'g',
                                'h',  'i',
                                'j',  'k',
                                'l',  'm',
                                'n',  'o',
                                'p',  'q',
                                'r',  's',
                                't',  'u',
                                'v',  'w',
                                'x',  'y',
                                'z',  '0',
                                '1',  '2',
                                '3',  '4',
                                '5',  '6',
                                '7',  '8',
                                '9',  0x00};
        port->Write(HexString(unitsim::EncodeLongFrame(transfer)));
        const Bytes ack = {0x02, static_cast<uint8_t>(i + 1), 0x01, 0x00};
        ASSERT_EQ(port->NextFrame(), HexString(ack)) << "transfer " << i;
    }
    // Output keeps its order, so once the show's END is in, every RX line is too.
    ASSERT_TRUE(sim->Show());
    EXPECT_EQ(sim->CountLines("RX 00 A9 00 02"), static_cast<size_t>(transfers));
}

TEST(UnitSimProcessHelper, PortOptionOpensAnExistingDevice) {
    ScopedTempDir dir;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    UnitSimProcess sim(dir.Path(), {"--port", device});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    EXPECT_EQ(sim.DevicePath(), device);
    EXPECT_EQ(sim.LinkPath(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    const Bytes request = Hex(kStationRequest);
    ASSERT_EQ(write(master, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    unitsim::LongFrameReceiver rx;
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        uint8_t b;
        if (poll(&p, 1, 20) > 0 && read(master, &b, 1) == 1 && rx.Feed(b)) answer = HexString(rx.Frame());
    }
    EXPECT_EQ(answer, "01 0E 01 01");
    close(master); // the device's other side goes: the simulator waits, without spinning, until quit
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitSimProcessHelper, ScriptRunsWithWaitsAndEndsWithQuit) {
    ScopedTempDir dir;
    {
        std::FILE* f = std::fopen((dir.Path() + "/demo.txt").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("# a demo\nbogus\nwait 50\nshow\nquit\n", f);
        std::fclose(f);
    }
    UnitSimProcess sim(dir.Path(), {"--model", "cedar", "--link", "COM2", "--script", "demo.txt"});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    EXPECT_EQ(sim.LinkPath(), dir.Path() + "/COM2");
    EXPECT_TRUE(sim.WaitForLine("ERROR unknown command: bogus"));
    EXPECT_TRUE(sim.WaitForLine("MODEL cedar"));
    EXPECT_TRUE(sim.WaitForLine("END"));
    EXPECT_FALSE(sim.WaitForLine("never printed", 200ms)); // the output ended
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() + "/COM2")));
}

TEST(UnitSimProcessHelper, ReportsAProgramThatCannotStartAndSurvivesADeadChild) {
    ScopedTempDir dir;
    UnitSimProcess missing(dir.Path(), {}, dir.Path() + "/no-such-program");
    EXPECT_FALSE(missing.Start());
    EXPECT_NE(missing.Error().find("No such file"), std::string::npos) << missing.Error();

    UnitSimProcess badOption(dir.Path(), {"--model", "oak"});
    EXPECT_FALSE(badOption.Start(2s));
    EXPECT_EQ(badOption.Stop(), 2);

    UnitSimProcess killed(dir.Path(), {});
    ASSERT_TRUE(killed.Start()) << killed.Error();
    kill(killed.Pid(), SIGKILL);
    EXPECT_FALSE(killed.WaitForLine("LINK UP", 2s)); // its output ends
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (killed.Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(killed.Send("press 1")); // refused, and no SIGPIPE for the test
    EXPECT_EQ(killed.Stop(), 128 + SIGKILL);
}

// The calls that never block, as an event loop polls them, and the pulled cable.
TEST(UnitSimProcessHelper, LaunchedWithoutWaitingIsPolledUntilReadyAndKilledAtOnce) {
    ScopedTempDir dir;
    UnitSimProcess sim(dir.Path(), {"--model", "birch"});
    ASSERT_TRUE(sim.Launch()) << sim.Error();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!sim.Ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(sim.Ready());
    EXPECT_EQ(sim.LinkPath(), dir.Path() + "/COM1");
    EXPECT_FALSE(sim.DevicePath().empty());

    ASSERT_TRUE(sim.Show());
    const std::vector<std::string> taken = sim.TakeLines();
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken.front().rfind("READY birch ", 0), 0u) << taken.front();
    EXPECT_EQ(taken.back(), "END");
    EXPECT_TRUE(sim.Lines().empty()); // forgotten: a long run keeps no history
    ASSERT_TRUE(sim.Send("show"));
    EXPECT_TRUE(sim.WaitForLine("MODEL birch")); // waits go on with the later lines

    StationPort port(sim.LinkPath());
    ASSERT_TRUE(port.IsOpen());
    sim.Kill();
    EXPECT_FALSE(sim.Running());
    EXPECT_EQ(sim.OutputFd(), -1);
    EXPECT_EQ(sim.Stop(), 128 + SIGKILL);
    pollfd p{port.Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_TRUE(p.revents & POLLHUP); // its pty master has closed
}
