// The Qt stand-ins of the platform over a real pseudo-terminal and real timers.
#include "PtyPair.h"
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "platform/MessageBoxes.h"
#include "platform/PortPath.h"
#include "platform/QtLinkTimer.h"
#include "platform/QtSerialPortComponent.h"
#include "platform/VelmarApplication.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {
// Built from a list and not from a string literal, because the frames contain 0x00, which would
// end a C string early.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

class QtSerialPortTest : public ::testing::Test {
  protected:
    // Makes COM1 in the scratch folder a link to the pseudo-terminal's slave side, so that port
    // number 1 leads there. The port is the last member and so is destroyed first, while its link
    // and its far end still exist.
    QtSerialPortTest() { dir.Link(1, pty.slavePath); }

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

    // 0x00 and 0xFF are among the bytes to show that the line is raw: a terminal's own processing
    // must not drop or change any value.
    for (uint8_t b : {0x16, 0x10, 0x02, 0x00, 0xFF})
        port.PutChar(b);
    // Bytes may arrive in pieces, so the condition drains again on each try until the collected
    // total reaches five.
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().size() >= 5; }));
    EXPECT_EQ(pty.received, Bytes({0x16, 0x10, 0x02, 0x00, 0xFF}));

    QByteArray got;
    // The count must match what is waiting when the handler is entered, so the handler can take
    // exactly that many characters and leave none behind.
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
    // QSerialPort claims the device exclusively, which is how another program holding the port is
    // played here. Once it closes, the same port object must open without being set up again.
    QSerialPort holder(pty.slavePath);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    port.SetComNumber(1);
    try {
        port.Open();
        FAIL() << "opened a port that another program holds";
    } catch (const PortAlreadyOpenError&) {
    }
    EXPECT_FALSE(port.IsOpen());
    holder.close();
    port.Open();
    EXPECT_TRUE(port.IsOpen());
    port.Close();

    port.SetComNumber(2); // its link points at a device that does not exist
    try {
        port.Open();
        FAIL() << "opened a missing device";
    } catch (const PortAlreadyOpenError& e) {
        // This handler stands before the general one, so that a port reported as held cannot pass
        // for an ordinary failure to open.
        FAIL() << "a missing device reported as held: " << e.what();
    } catch (const PortOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(QtSerialPortTest, ComEntryThatIsNoLinkIsAnErrorThatNamesIt) {
    const QString entry = dir.Path("COM3");
    const struct {
        const char* kind;
        std::function<void()> make;
    } cases[] = {
        {"a regular file",
         [&] {
             // Opening for writing creates the file; it is closed again, empty, when the object
             // goes out of scope.
             QFile file(entry);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(entry)); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0); }},
    };
    port.SetComNumber(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Clears what the case before left: remove takes a file or a FIFO, rmdir an empty folder.
        // The call that does not fit simply fails, and on the first pass both do.
        QFile::remove(entry);
        QDir().rmdir(entry);
        c.make();
        try {
            port.Open();
            FAIL() << "opened something for COM3";
        } catch (const PortAlreadyOpenError& e) {
            FAIL() << "reported as held: " << e.what();
        } catch (const PortOpenError& e) {
            const QString message = QString::fromStdString(e.what());
            // For the FIFO, for example, the message has to contain the full path of COM3 followed
            // by "is a FIFO, not a link".
            EXPECT_TRUE(message.contains(entry + " is " + c.kind + ", not a link")) << e.what();
        }
        EXPECT_FALSE(port.IsOpen());
        // The lookup answers with the entry itself and does not fall back to the machine's own
        // port, so the wrong entry is not silently passed over.
        EXPECT_EQ(QtSerialPortComponent::DevicePathFor(3), entry);
    }
    // Only where there is no COM3 at all does the number stand for the machine's own port
    // (looked up here, never opened).
    QFile::remove(entry);
    // The machine's ports count from 0 and COM numbers from 1, so COM3 becomes ttyS2.
    EXPECT_EQ(QtSerialPortComponent::DevicePathFor(3), "/dev/ttyS2");
}

// The adapter behind a by-id style link is unplugged: the unchanged COM link now leads nowhere
// and is waited for; once the adapter is back under its own name, the link is followed again.
// (A plain device stands in for the adapter here: it is no pseudo-terminal.)
TEST_F(QtSerialPortTest, UnchangedLinkToAnAdapterIsFollowedWhenItComesBack) {
    const QString byId = dir.Path("usb-adapter-port0");
    // The adapter's name does not exist yet, so COM4 is a link to nothing; the lookup must still
    // report that it went through a link.
    dir.Link(4, byId);
    const PortPath atStart = ResolvePortPath(4);
    ASSERT_TRUE(atStart.route.viaLink);
    PortRoute lost = atStart.route;
    // Only the device is changed, to one the port might have had open before it was lost; the rest
    // of the route still describes the unchanged link.
    lost.device = "/dev/ttyUSB7";

    const PortPath unplugged = ResolveLostPortPath(4, lost);
    EXPECT_EQ(unplugged.route.device, dir.Path("COM4")) << "the link itself, which fails to open";
    ASSERT_TRUE(QFile::link(pty.slavePath, byId));
    // Now there are two links in a row, COM4 to the adapter's name and that name to the device,
    // and the lookup has to follow both to the end.
    EXPECT_EQ(ResolveLostPortPath(4, lost).route.device, pty.slavePath);

    // Were it a pseudo-terminal, the same unchanged link would lead nowhere.
    lost.pseudoTerminal = true;
    // The link leads to this very device again, yet the answer must be empty: for a
    // pseudo-terminal the flag alone decides it, since the system may give the same name to a
    // different terminal later.
    lost.device = pty.slavePath;
    EXPECT_TRUE(ResolveLostPortPath(4, lost).route.device.isEmpty());
    // The link gone: nothing to open, and never /dev/ttyS3.
    ASSERT_TRUE(QFile::remove(dir.Path("COM4")));
    // The flag is taken back so that the empty answer below comes from the missing link and not
    // from the pseudo-terminal rule.
    lost.pseudoTerminal = false;
    const PortPath gone = ResolveLostPortPath(4, lost);
    EXPECT_TRUE(gone.route.device.isEmpty());
    EXPECT_TRUE(gone.error.contains(dir.Path("COM4"))) << gone.error.toStdString();
}

TEST_F(QtSerialPortTest, NewNumberWhileOpenMovesThePort) {
    PtyPair second;
    dir.Link(2, second.slavePath);
    port.SetComNumber(1);
    port.Open();
    // Changing the number of an open port closes the old device and opens the new one within the
    // call. The byte sent next must reach the second terminal and leave the first one empty.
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
    pty.CloseSlave();
    // Closing the master hangs up the slave side that the port holds open.
    pty.CloseMaster();
    // Nobody calls Close here: the port has to notice the hang-up itself while WaitFor runs the
    // event loop.
    EXPECT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
    // Nothing keeps the event loop busy afterwards: the port stays closed and quiet.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.CharReady(), 0);
}

// The timer runs only while it is enabled and its interval is above 0. Each setter changes one
// condition and leaves the other as it was.
TEST(QtLinkTimerTest, IntervalZeroIsStoppedAndEnabledIsSeparate) {
    QtLinkTimer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };

    timer.SetEnabled(true);
    EXPECT_FALSE(timer.Running()); // enabled, interval 0
    timer.SetInterval(5);
    EXPECT_TRUE(timer.Running());
    // Two firings, not one, show that the timer repeats.
    ASSERT_TRUE(WaitFor([&] { return fired >= 2; }));

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Interval(), 5u);
    timer.SetEnabled(true); // runs again on the interval it kept
    EXPECT_TRUE(timer.Running());
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    // Still enabled, so a later interval above 0 would start it with no further call, as at the
    // top of this test.
    EXPECT_TRUE(timer.Enabled());
}

namespace {
class ThrowingHandler : public QObject {
  public:
    // Throws only for the user event, so that other events sent to the object are handled as
    // usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw PortOpenError("COM9: No such file or directory");
        return QObject::event(e);
    }
};
} // namespace

// Qt does not support exceptions passing through its event loop, so the application object must
// catch them where it delivers events. The exception's text becomes the text of the error box.
TEST(VelmarApplicationTest, ExceptionEscapingAnEventHandlerIsReportedAndTheLoopGoesOn) {
    std::vector<QString> reports;
    SetMessageBoxSink([&](MessageKind kind, const QString& title, const QString& text) {
        EXPECT_EQ(kind, MessageKind::Error);
        EXPECT_EQ(title, "VelmarFP");
        reports.push_back(text);
    });
    ThrowingHandler handler;
    // Posted, not sent: the exception then rises inside the event loop, whereas sendEvent would
    // run the handler directly from the test. The queue takes ownership, so the event must be on
    // the heap.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    bool loopWentOn = false;
    // Queued after the throwing event, so it shows that the loop still delivers work once the
    // exception has been reported.
    QTimer::singleShot(0, [&] { loopWentOn = true; });
    EXPECT_TRUE(WaitFor([&] { return loopWentOn && !reports.empty(); }));
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns.
    SetMessageBoxSink({});
    EXPECT_EQ(reports, std::vector<QString>{"COM9: No such file or directory"});
}

TEST(PortLostTextTest, SaysTheSystemsReasonOnlyWhenThereIsOne) {
    PortRoute lost;
    lost.device = QStringLiteral("/dev/ttyUSB0");
    const QString gone = QStringLiteral(
        "COM2 (/dev/ttyUSB0): the device has gone; the station will open it again as soon as it is back");
    // "Unknown error" is the text Qt gives when it has no reason, so it is treated like an empty
    // one and adds no second line.
    const struct {
        const char* reason;
        QString text;
    } cases[] = {
        {"Input/output error", gone + QStringLiteral("\nThe system reported: Input/output error")},
        {"Unknown error", gone},
        {"", gone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortLostText(2, lost, QString::fromLatin1(c.reason)), c.text) << c.reason;
}
