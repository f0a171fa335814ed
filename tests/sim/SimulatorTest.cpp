// The simulated unit as a whole over a fake line: what it writes, what it prints, its commands,
// its faults, and its command line.
#include "sim/Simulator.h"
#include "sim/LineFraming.h"
#include "sim/LineReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace unitsim;

namespace {

// The text must be well-formed hex, since the parsed value is taken without a check.
Bytes Hex(const std::string& text) {
    return ParseHex(text).value();
}

// Stands in for the line and the console. Writes are appended, so bytes pile up across calls until
// TakeLine or TakeMessages empties them; printed lines stay until a test assigns a fresh
// FakeOutput.
struct FakeOutput : SimulatorOutput {
    void WriteLine(const Bytes& bytes) override { line.insert(line.end(), bytes.begin(), bytes.end()); }
    void Print(const std::string& l) override { printed.push_back(l); }
    std::string TakeLine() {
        const std::string hex = HexString(line);
        line.clear();
        return hex;
    }
    // The messages of the long frames written, through the simulator's own receiver.
    std::vector<std::string> TakeMessages() {
        // The receiver lives for one call, and the line is cleared afterwards, so bytes that
        // complete no long frame are dropped and cannot join a later take.
        LongFrameReceiver rx;
        std::vector<std::string> messages;
        for (uint8_t b : line)
            if (rx.Feed(b)) messages.push_back(HexString(rx.Frame()));
        line.clear();
        return messages;
    }
    // Compares prefixes only, so "RX 00 A4" matches whatever data follows it; a line shorter than
    // the prefix does not count.
    size_t Count(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(printed.begin(), printed.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    Bytes line;
    std::vector<std::string> printed;
};

Options Parse(std::vector<std::string> args) {
    Options o;
    const auto error = ParseOptions(args, o);
    // The message is built only when the expectation fails, so error is dereferenced only when it
    // holds something.
    EXPECT_FALSE(error) << *error;
    return o;
}

class SimSimulator : public testing::Test {
  protected:
    // Replaces the simulator but keeps out and now. A test that starts several must take or reset
    // the output itself, or it sees what the earlier one left.
    void Start(std::vector<std::string> args) { sim = std::make_unique<Simulator>(Parse(args), out); }
    // Takes the bare message and adds the framing; Line is for bytes that must arrive exactly as
    // given, such as head frames.
    void Station(const std::string& message) { Line(EncodeLongFrame(Hex(message))); }
    void Line(const Bytes& bytes) { sim->OnLineBytes(bytes.data(), bytes.size(), now); }
    void Command(const std::string& line) { sim->AddCommand(line, now); }
    // The only way time passes in these tests: everything sent afterwards carries the new time
    // too, so At(now + n) steps add up.
    void At(uint64_t t) {
        now = t;
        sim->Tick(now);
    }
    // The first request draws the unit's own request, the second its acknowledge, and the final
    // acknowledge grants the credit it needs to send transfers. The assertion leaves only this
    // helper, not the calling test.
    void BringUp() {
        Station("01 0E 01 01");
        Station("01 0E 01 01");
        Station("02 01 01 00");
        ASSERT_TRUE(sim->LinkIsUp());
    }

    // Declared before sim, so it outlives the simulator that was given it.
    FakeOutput out;
    std::unique_ptr<Simulator> sim;
    uint64_t now = 5000;
};

} // namespace

TEST_F(SimSimulator, LarchComesUpAndSendsItsIdentity) {
    Start({});
    Station("01 0E 01 01");
    EXPECT_EQ(out.TakeLine(), "16 10 02 01 0E 01 01 10 03 8A 09");
    Station("01 0E 01 01");
    EXPECT_EQ(out.TakeLine(), "16 10 02 02 01 01 00 10 03 8F FB");
    EXPECT_EQ(out.printed, std::vector<std::string>{"LINK UP"});
    Station("02 01 01 00"); // the station's acknowledge grants credit
    // The last three bytes are the model and the version: 03 for larch, then 02 03 for 2.3. The 00
    // 03 before them is their count.
    EXPECT_EQ(out.TakeLine(), "16 10 02 04 01 01 00 00 B5 00 00 00 03 03 02 03 10 03 56 4E");
}

TEST_F(SimSimulator, IdentityFollowsOptionsAndEverySetup) {
    struct Case {
        std::vector<std::string> args;
        const char* identity; // "" none
    } cases[] = {
        {{"--model", "cedar", "--version", "1.5"}, "04 01 01 00 00 B5 00 00 00 03 02 01 05"},
        {{"--model", "birch"}, "04 01 01 00 00 B5 00 00 00 03 05 02 03"},
        {{"--no-identity"}, ""},
    };
    for (const Case& c : cases) {
        // Assigned in place, so the object the simulators write to stays the same while its
        // contents start empty.
        out = FakeOutput{};
        Start(c.args);
        BringUp();
        const auto sent = out.TakeMessages();
        const std::string last = sent.empty() ? "" : sent.back();
        // Without an identity the last frame must be the set-up's acknowledge, which shows that
        // nothing was sent after it.
        EXPECT_EQ(last, *c.identity ? c.identity : "02 01 01 00") << c.args[0];
    }
    // A link reset by the station brings another identity report, numbered 1 again.
    out = FakeOutput{};
    Start({});
    BringUp();
    // An acknowledge carries the number of the next transfer expected, so 02 here settles transfer
    // 1, the identity.
    Station("02 02 01 00");
    Station("01 0E 01 01");
    Station("02 01 01 00");
    EXPECT_EQ(out.TakeMessages().back(), "04 01 01 00 00 B5 00 00 00 03 03 02 03");
    EXPECT_EQ(out.Count("LINK UP"), 2u);
    EXPECT_EQ(out.Count("LINK DOWN"), 1u);
}

TEST_F(SimSimulator, ReportsOnCommandAndAnswersMemoryReads) {
    Start({"--no-identity"});
    BringUp();
    out.TakeLine();
    Command("press 5");
    EXPECT_EQ(out.TakeLine(), "16 10 02 04 01 01 00 00 C1 00 00 00 02 05 00 10 03 C7 20");
    Station("02 02 01 00");
    // Transfer 2 uses up the credit, so the volume and key reports wait. Each later acknowledge
    // lets one more out, in the order the commands came.
    Command("release 5");
    Command("volume 255");
    Command("key 7 2");
    EXPECT_EQ(out.TakeMessages(), std::vector<std::string>{"04 02 01 00 00 C1 00 00 00 02 05 01"});
    Station("02 03 01 00");
    Station("02 04 01 00");
    EXPECT_EQ(out.TakeMessages(), (std::vector<std::string>{"04 03 01 00 00 3B 00 00 00 01 FF",
                                                            "04 04 01 00 00 C1 00 00 00 02 07 02"}));
    // Settles transfer 4, so that the answer to the memory read below can leave at once as
    // transfer 5.
    Station("02 05 01 00");

    Station("04 01 01 00 00 99 00 20 00 02 4F 4B 00");
    Station("04 02 01 00 00 9A 00 20 00 02");
    // Both transfers are acknowledged before the data goes out. The B8 reply repeats the address
    // 00 20 and the count 00 02, then returns the 4F 4B just written.
    EXPECT_EQ(out.TakeMessages(), (std::vector<std::string>{"02 02 01 00", "02 03 01 00",
                                                            "04 05 01 00 00 B8 00 20 00 02 4F 4B"}));
    // RX lines leave out the first four bytes of the message, the link's own part.
    EXPECT_EQ(out.printed,
              (std::vector<std::string>{"LINK UP", "RX 00 99 00 20 00 02 4F 4B 00", "RX 00 9A 00 20 00 02"}));
}

TEST_F(SimSimulator, WrongCommandsGetOneErrorLineEachAndTheSimulatorGoesOn) {
    Start({});
    for (const char* bad : {"foo", "press", "press 256", "press x", "volume -1", "key 1", "wait soon",
                            "send 0G", "eeprom 250 10", "show me"})
        Command(bad);
    EXPECT_EQ(out.printed.size(), 10u);
    EXPECT_EQ(out.Count("ERROR "), 10u);
    EXPECT_EQ(out.printed[0], "ERROR unknown command: foo");
    Command("# a comment");
    Command("");
    Command("show");
    // The ten errors fill indexes 0 to 9, so finding the model at 10 also proves that the comment
    // and the empty line printed nothing.
    EXPECT_EQ(out.printed[10], "MODEL larch");
    EXPECT_EQ(out.printed[11], "LINKSTATE down");
    EXPECT_EQ(out.printed.back(), "END");
    EXPECT_FALSE(sim->QuitRequested());
    Command("quit");
    EXPECT_TRUE(sim->QuitRequested());
}

TEST_F(SimSimulator, WaitHoldsBackTheCommandsAfterIt) {
    Start({"--no-identity"});
    // Queued before there is a link, so the whole script stands still until BringUp. The 500 ms
    // therefore count from the moment the link is up, not from when the command was added.
    Command("wait link");
    Command("press 1");
    Command("wait 500");
    Command("release 1");
    BringUp();
    const uint64_t up = now;
    EXPECT_EQ(out.TakeMessages().back(), "04 01 01 00 00 C1 00 00 00 02 01 00");
    // Gives credit for the next transfer, so only the wait can be holding back the release.
    Station("02 02 01 00");
    At(up + 499);
    EXPECT_TRUE(out.TakeMessages().empty());
    ASSERT_TRUE(sim->NextDeadline());
    // An earlier deadline is fine, as other timers may be due first; a later one would let a
    // caller that sleeps until it miss the end of the wait.
    EXPECT_LE(*sim->NextDeadline(), up + 500);
    At(up + 500);
    EXPECT_EQ(out.TakeMessages(), std::vector<std::string>{"04 02 01 00 00 C1 00 00 00 02 01 01"});
    EXPECT_FALSE(sim->CommandsPending());
}

TEST_F(SimSimulator, SilentStopsEveryAnswerUntilTalk) {
    Start({"--no-identity"});
    BringUp();
    out.TakeLine();
    Command("silent");
    Station("04 01 01 00 00 A4 00 00 00 01 01");
    EXPECT_EQ(out.TakeLine(), "");
    Command("talk");
    Station("04 01 01 00 00 A4 00 00 00 01 01"); // the station repeats it
    EXPECT_EQ(out.TakeMessages(), std::vector<std::string>{"02 02 01 00"});
    // The transfer arrived twice under the same number, yet is reported once in all.
    EXPECT_EQ(out.Count("RX 00 A4"), 1u);
}

TEST_F(SimSimulator, DelayHoldsEveryFrameBack) {
    Start({"--delay", "200"});
    Station("01 0E 01 01");
    EXPECT_EQ(out.TakeLine(), "");
    At(now + 199);
    EXPECT_EQ(out.TakeLine(), "");
    // The clock already stands at 199 ms after the request, so one more makes the full 200.
    At(now + 1);
    EXPECT_EQ(out.TakeLine(), "16 10 02 01 0E 01 01 10 03 8A 09");
}

TEST_F(SimSimulator, DropAndCorruptLoseFramesRepeatablyBySeed) {
    Start({"--drop", "1"});
    Station("01 0E 01 01");
    Station("01 0E 01 01");
    EXPECT_EQ(out.TakeLine(), "");
    EXPECT_FALSE(sim->LinkIsUp()); // what it received was lost too

    Start({"--corrupt", "1"});
    Station("01 0E 01 01"); // lost on the way in
    EXPECT_EQ(out.TakeLine(), "");

    // Each run has a fresh simulator and identical input, so only the seed can change the outcome.
    // Forty requests give enough random choices for two seeds to differ visibly.
    auto run = [this](const char* seed) {
        out = FakeOutput{};
        Start({"--drop", "0.3", "--corrupt", "0.3", "--seed", seed});
        for (int i = 0; i < 40; ++i)
            Station("01 0E 01 01");
        return out.TakeLine();
    };
    const std::string first = run("7");
    EXPECT_EQ(first, run("7"));
    EXPECT_NE(first, run("8"));
    // Damaged frames still start with SYN DLE STX, so the station's receiver sees and rejects them.
    out = FakeOutput{};
    Start({"--model", "aspen", "--corrupt", "1"});
    // The Aspen needs no link set-up, so a key goes out straight away.
    Command("press 1");
    // Damage keeps the length: three opening bytes, three of message and one check byte.
    ASSERT_EQ(out.line.size(), 7u);
    EXPECT_EQ(HexString(Bytes(out.line.begin(), out.line.begin() + 3)), "16 10 02");
    HeadFrameReceiver rx;
    for (uint8_t b : out.line)
        EXPECT_FALSE(rx.Feed(b));
}

TEST_F(SimSimulator, AspenAcknowledgesHeadFramesAndRepeatsItsOwn) {
    Start({"--model", "aspen"});
    Line(Hex("16 10 02 01 0E 01 01 10 03 8A 09")); // the station's reset request: not for a head
    EXPECT_EQ(out.TakeLine(), "");
    Line(Hex("16 10 02 05 FF 0C 38"));
    EXPECT_EQ(out.TakeLine(), "16 10 02 06");
    EXPECT_EQ(out.printed, std::vector<std::string>{"RX 05 FF 0C"});
    Command("show");
    EXPECT_EQ(out.printed[2], "LINKSTATE head");
    EXPECT_EQ(out.printed[3], "HEAD segments 255 second 12 shows \"8.\"");

    Command("press 5");
    // A press is the key number plus 80 hex, so key 5 gives 85; its release is plain 05.
    EXPECT_EQ(out.TakeLine(), "16 10 02 05 00 85 B2");
    Command("release 5"); // waits for the acknowledgement of the first
    At(now + 300);
    EXPECT_EQ(out.TakeLine(), "16 10 02 05 00 85 B2");
    Line(Hex("16 10 02 06"));
    EXPECT_EQ(out.TakeLine(), "16 10 02 05 00 05 32");
    // Each step moves the clock another 300 ms. The eleventh must add nothing, which is what shows
    // the limit of ten.
    for (int i = 0; i < 11; ++i)
        At(now + 300); // ten repeats, then it gives up
    std::string repeats;
    for (int i = 0; i < 10; ++i)
        repeats += std::string(i ? " " : "") + "16 10 02 05 00 05 32";
    EXPECT_EQ(out.TakeLine(), repeats);
    Command("volume 3");
    EXPECT_EQ(out.printed.back(), "ERROR volume: the Aspen has no volume report");
    Command("press 32");
    EXPECT_EQ(out.Count("ERROR press"), 1u);
}

TEST(SimOptions, ParsesWhatTheDocumentsSayAndRefusesTheRest) {
    Options o;
    EXPECT_FALSE(ParseOptions({"--model",       "cedar",       "--link",   "COM3",      "--version", "2.10",
                               "--params",      "10,1",        "--credit", "2",         "--drop",    "0.1",
                               "--corrupt",     "0.05",        "--delay",  "100",       "--seed",    "42",
                               "--no-identity", "--keepalive", "5000",     "--dup-ack", "0.05"},
                              o));
    EXPECT_EQ(o.model, Model::Cedar);
    EXPECT_EQ(o.link, "COM3");
    EXPECT_EQ(o.major, 2);
    // The parts of a version are whole numbers, not a decimal fraction: 2.10 is minor 10, not 1.
    EXPECT_EQ(o.minor, 10);
    EXPECT_EQ(o.linkConfig.param1, 10);
    EXPECT_EQ(o.linkConfig.credit, 2);
    EXPECT_DOUBLE_EQ(o.faults.drop, 0.1);
    EXPECT_EQ(o.faults.delayMs, 100u);
    EXPECT_EQ(o.faults.seed, 42u);
    EXPECT_FALSE(o.identity);
    EXPECT_EQ(o.linkConfig.keepAliveMs, 5000u);
    EXPECT_DOUBLE_EQ(o.faults.dupAck, 0.05);

    // Drop and corrupt at 0.6 are each valid alone but refused together, as they add up to 1.2;
    // the seed test's 0.3 and 0.3 pass.
    const std::vector<std::vector<std::string>> bad = {
        {"--model", "oak"},       {"--link", "../COM1"},  {"--version", "2"},
        {"--version", "2.x"},     {"--version", "300.1"}, {"--params", "14"},
        {"--credit", "0"},        {"--drop", "1.5"},      {"--drop", "0.6", "--corrupt", "0.6"},
        {"--delay", "-5"},        {"--frobnicate"},       {"--model"},
        {"--keepalive", "80000"}, {"--dup-ack", "2"}};
    for (const auto& args : bad) {
        Options ignored;
        EXPECT_TRUE(ParseOptions(args, ignored)) << args[0];
    }
}
