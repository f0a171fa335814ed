// The Qt port component's write path over a pty of the test's own: a frame leaves without the
// event loop, and a far end that never reads stalls the port within bounds, told once.
#include "PtyPair.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "platform/QtSerialPortComponent.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// What the port tells the station of a lost device, as the serial data module hands it on.
struct LostPortRecorder {
    void SerialPortLost(const char* what) { told.emplace_back(what); }
    std::vector<std::string> told;
};

// A key echo as the link sends it, DLE doubling included.
const std::vector<uint8_t> Frame = {0x16, 0x10, 0x02, 0x04, 0x01, 0x01, 0x00, 0x10, 0x10, 0x17,
                                    0xA9, 0x4B, 0x65, 0x79, 0x20, 0x33, 0x10, 0x03, 0x5C, 0x21};

class PortWriteTest : public ::testing::Test {
  protected:
    PortWriteTest() {
        dir.Link(1, pty.slavePath);
        port.OnPortLost = [this](const char* what) { upcalls.SerialPortLost(what); };
        port.SetComNumber(1);
        port.Open();
    }

    void PutFrame() { port.PutFrame(Frame.data(), static_cast<int>(Frame.size())); }
    // Frames into a far end that never reads, until the port gives up; the most that waited.
    qint64 FillUntilClosed() {
        qint64 most = 0;
        PutFrame();
        for (int i = 0; i < 100000 && port.IsOpen(); ++i) {
            most = std::max(most, port.Writes().BytesPending());
            PutFrame();
        }
        return most;
    }

    ScratchDir dir;
    PtyPair pty;
    LostPortRecorder upcalls;
    QtSerialPortComponent port;
};

// Polls the pty without running the event loop, so only bytes already handed to the device count.
bool ArrivesWithoutTheEventLoop(PtyPair& pty, qsizetype size) {
    QElapsedTimer clock;
    clock.start();
    while (pty.Drain().size() < size) {
        if (clock.elapsed() > 8000) return false;
        QThread::msleep(1);
    }
    return true;
}
} // namespace

TEST_F(PortWriteTest, FrameReachesTheDeviceBeforeTheEventLoopRunsAndIsAccountedFor) {
    PutFrame();
    const qsizetype size = static_cast<qsizetype>(Frame.size());
    ASSERT_TRUE(ArrivesWithoutTheEventLoop(pty, size));
    EXPECT_EQ(pty.received, QByteArray(reinterpret_cast<const char*>(Frame.data()), size));
    PortWriteAccounting& writes = port.Writes();
    EXPECT_EQ(writes.BytesWritten(), Frame.size());
    EXPECT_EQ(writes.BytesLeft(), Frame.size());
    EXPECT_EQ(writes.BytesPending(), 0);

    // A single byte still waits for the loop, and is counted the same way.
    port.PutChar(0x06);
    EXPECT_EQ(writes.BytesWritten(), Frame.size() + 1);
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().size() == size + 1; }));
    EXPECT_EQ(writes.BytesLeft(), Frame.size() + 1);
    EXPECT_EQ(writes.Stalls(), 0u);
    EXPECT_TRUE(upcalls.told.empty());
}

TEST_F(PortWriteTest, FarEndThatNeverReadsStallsAtTheBoundAndIsToldOnce) {
    PortWriteAccounting& writes = port.Writes();
    // The pty's own buffer fills first, then the port's, up to the bound.
    const qint64 mostPending = FillUntilClosed();
    ASSERT_FALSE(port.IsOpen());
    EXPECT_LE(mostPending, PortWriteAccounting::PendingBound);
    EXPECT_GT(mostPending, PortWriteAccounting::PendingBound - static_cast<qint64>(Frame.size()));
    EXPECT_EQ(writes.Stalls(), 1u);
    EXPECT_EQ(writes.BytesPending(), 0);
    EXPECT_EQ(writes.BytesLeft() + writes.BytesDropped(), writes.BytesWritten());
    EXPECT_GE(writes.BytesDropped(), static_cast<uint64_t>(mostPending));

    ASSERT_TRUE(WaitFor([&] { return !upcalls.told.empty(); }));
    const std::string expected = "COM1 (" + port.DevicePath().toStdString() + ") closed: ";
    EXPECT_EQ(upcalls.told[0].rfind(expected, 0), 0u) << upcalls.told[0];
    EXPECT_NE(upcalls.told[0].find("wait to be written"), std::string::npos) << upcalls.told[0];

    // Closed, it takes nothing more and says nothing more.
    const uint64_t writtenBefore = writes.BytesWritten();
    PutFrame();
    EXPECT_EQ(writes.BytesWritten(), writtenBefore);

    // Opened again by the next frame, the same far end stalls it again: counted, not told again.
    port.SetAutoOpen(true);
    FillUntilClosed();
    EXPECT_EQ(writes.Stalls(), 2u);
    // Closed by the station itself, the port's next stall is news again.
    port.Close();
    FillUntilClosed();
    EXPECT_EQ(writes.Stalls(), 3u);
    ASSERT_TRUE(WaitFor([&] { return upcalls.told.size() >= 2; }));
    bool loopRan = false;
    QTimer::singleShot(50, [&] { loopRan = true; });
    ASSERT_TRUE(WaitFor([&] { return loopRan; }));
    EXPECT_EQ(upcalls.told.size(), 2u);
}

TEST_F(PortWriteTest, BytesThatStopMovingStallThePortAfterTheTimeout) {
    PortWriteAccounting& writes = port.Writes();
    writes.SetStallTimeoutMs(200);
    // A frame at a time, whenever the port has nothing waiting: the pty fills (its buffer grows
    // for a while after the first refusal), then a frame waits there, far below the bound.
    qint64 mostPending = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (port.IsOpen() && writes.BytesPending() == 0) PutFrame();
        mostPending = std::max(mostPending, writes.BytesPending());
        return !upcalls.told.empty();
    }));
    EXPECT_LE(mostPending, static_cast<qint64>(Frame.size()));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(writes.Stalls(), 1u);
    EXPECT_NE(upcalls.told[0].find("have not left"), std::string::npos) << upcalls.told[0];
    EXPECT_EQ(writes.BytesLeft() + writes.BytesDropped(), writes.BytesWritten());

    // The timer does not come back for a closed port.
    bool loopRan = false;
    QTimer::singleShot(400, [&] { loopRan = true; });
    ASSERT_TRUE(WaitFor([&] { return loopRan; }));
    EXPECT_EQ(upcalls.told.size(), 1u);
    EXPECT_EQ(writes.Stalls(), 1u);
}
