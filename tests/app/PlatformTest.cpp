// The Qt stand-ins of the platform over a real pseudo-terminal and real timers.
#include "PtyPair.h"
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "platform/MessageBoxes.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"
#include "platform/VelmarApplication.h"

#include <QSerialPort>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Runs the serial port component, the link timer and the application class against a real
// terminal, running timers and the Qt event loop. The port fixture links COM1 to the slave end
// while the tests read and write the master end. Input, ticks and errors arrive through callbacks
// from the loop, so the tests wait on conditions with WaitFor instead of expecting results at
// once. Bytes builds the expected strings and keeps 0x00 as data.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

class QtSerialPortTest : public ::testing::Test {
  protected:
    QtSerialPortTest() { dir.Link(1, pty.slavePath); }

    // Destroyed in reverse order: the port goes first, while the terminal and the links still
    // exist.
    ScratchDir dir;
    PtyPair pty;
    QtSerialPortComponent port;
};
} // namespace

TEST_F(QtSerialPortTest, PortNumberFindsItsLinkAndBytesPassBothWays) {
    port.SetComNumber(1);
    EXPECT_EQ(QtSerialPortComponent::DevicePathFor(1), pty.slavePath);
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    port.Open(); // an open port stays open
    EXPECT_TRUE(port.IsOpen());

    // Zero, 0xFF and control codes are in the set, so a string cut at NUL or a terminal that
    // translates bytes would show.
    for (uint8_t b : {0x16, 0x10, 0x02, 0x00, 0xFF})
        port.PutChar(b);
    // Drain adds to what came before, so the five bytes may arrive in pieces.
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().size() >= 5; }));
    EXPECT_EQ(pty.received, Bytes({0x16, 0x10, 0x02, 0x00, 0xFF}));

    QByteArray got;
    // May be called several times for one write; each call takes just the bytes it was told of.
    port.OnTriggerAvail = [&](int count) {
        EXPECT_EQ(count, port.CharReady());
        for (int i = 0; i < count; ++i)
            got.append(static_cast<char>(port.GetChar()));
    };
    pty.Write(Bytes({0x02, 0x01, 0x01, 0x00, 0x10}));
    ASSERT_TRUE(WaitFor([&] { return got.size() >= 5; }));
    EXPECT_EQ(got, Bytes({0x02, 0x01, 0x01, 0x00, 0x10}));
}

TEST_F(QtSerialPortTest, HeldPortAndMissingPortAreDifferentErrors) {
    // QSerialPort opens for exclusive access, so this one plays the other program until it is
    // closed.
    QSerialPort holder(pty.slavePath);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    port.SetComNumber(1);
    try {
        port.Open();
        // FAIL returns from the test, so the checks after the handlers run only when Open threw.
        FAIL() << "opened a port that another program holds";
    } catch (const PortAlreadyOpenError&) {
    }
    EXPECT_FALSE(port.IsOpen());
    holder.close();
    // The same component opens now, so the refused attempt left nothing behind that blocks it.
    port.Open();
    EXPECT_TRUE(port.IsOpen());
    port.Close();

    port.SetComNumber(2); // its link points at a device that does not exist
    try {
        port.Open();
        FAIL() << "opened a missing device";
    } catch (const PortAlreadyOpenError& e) {
        FAIL() << "a missing device reported as held: " << e.what();
    } catch (const PortOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(QtSerialPortTest, NewNumberWhileOpenMovesThePort) {
    PtyPair second;
    dir.Link(2, second.slavePath);
    port.SetComNumber(1);
    port.Open();
    // No second Open: changing the number must itself reopen the port on COM2.
    port.SetComNumber(2);
    ASSERT_TRUE(port.IsOpen());
    port.PutChar(0x42);
    ASSERT_TRUE(WaitFor([&] { return second.Drain().size() >= 1; }));
    EXPECT_EQ(second.received, Bytes({0x42}));
    EXPECT_TRUE(pty.Drain().isEmpty());

    // Closed, a new number is only kept for the next opening.
    port.Close();
    port.SetComNumber(1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ComNumber(), 1);
}

TEST_F(QtSerialPortTest, FarEndGoneClosesThePortOnce) {
    port.SetComNumber(1);
    port.Open();
    // With the test's own slave descriptor closed, the port's is the one left when the master
    // goes.
    pty.CloseSlave();
    pty.CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
    // Nothing keeps the event loop busy afterwards: the port stays closed and quiet.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.CharReady(), 0);
}

TEST(QtLinkTimerTest, IntervalZeroIsStoppedAndEnabledIsSeparate) {
    QtLinkTimer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };

    timer.SetEnabled(true);
    EXPECT_FALSE(timer.Running()); // enabled, interval 0
    timer.SetInterval(5);
    EXPECT_TRUE(timer.Running());
    // Two ticks show that the timer repeats.
    ASSERT_TRUE(WaitFor([&] { return fired >= 2; }));

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Interval(), 5u);
    timer.SetEnabled(true); // runs again on the interval it kept
    EXPECT_TRUE(timer.Running());
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    EXPECT_TRUE(timer.Enabled());
}

namespace {
class ThrowingHandler : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw PortOpenError("COM9: No such file or directory");
        return QObject::event(e);
    }
};
} // namespace

TEST(VelmarApplicationTest, ExceptionEscapingAnEventHandlerIsReportedAndTheLoopGoesOn) {
    std::vector<QString> reports;
    SetMessageBoxSink([&](MessageKind kind, const QString& title, const QString& text) {
        EXPECT_EQ(kind, MessageKind::Error);
        EXPECT_EQ(title, "VelmarFP");
        reports.push_back(text);
    });
    ThrowingHandler handler;
    // postEvent takes ownership of the event, so it must be on the heap.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    bool loopWentOn = false;
    // Fires only from a turn of the loop; the wait needs both this and the report.
    QTimer::singleShot(0, [&] { loopWentOn = true; });
    EXPECT_TRUE(WaitFor([&] { return loopWentOn && !reports.empty(); }));
    // The sink refers to the local reports, so it is taken out before they go.
    SetMessageBoxSink({});
    EXPECT_EQ(reports, std::vector<QString>{"COM9: No such file or directory"});
}
