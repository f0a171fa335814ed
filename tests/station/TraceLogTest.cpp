// The long trace log beside the monitor's 200 lines, and its Save button.
#include "monitor/TraceLog.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "monitor/MON_Form.h"
#include "monitor/TraceListModel.h"
#include "monitor/TraceLogFile.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <cstring>
#include <string>

// Checks the log first as a bare ring, bounded both by its number of lines and by its room for
// text, and then through the monitor's Save button with real traffic on a pseudo-terminal.
// Entry(0) is the oldest line still held, while Appended also counts lines already dropped: five
// lines into room for three leave "3" to "5". The file tests replace the file dialog with a
// chooser function and read the saved file back.
TEST(TraceLogRing, KeepsTheNewestLinesOldestFirst) {
    TraceLog log(3);
    for (int i = 1; i <= 5; ++i)
        log.Append(i, TraceDirection::Sent, std::to_string(i).c_str());
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Appended(), 5u);
    EXPECT_EQ(log.Entry(0).line, "3");
    EXPECT_EQ(log.Entry(2).line, "5");
    EXPECT_EQ(log.Entry(0).msSinceEpoch, 3);
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    log.Append(9, TraceDirection::Received, "9");
    EXPECT_EQ(log.Entry(0).line, "9");
}

TEST(TraceLogRing, LongLinesDropTheOldestWhenTheTextIsFull) {
    // Text room for ten characters: lines wrap round the end of the text ring intact, and the
    // oldest go when a new line would not fit.
    TraceLog log(8, 10);
    // The first two lines take 8 characters, so "cccc" pushes out "aaaa", and "dd" then fills the
    // room to exactly 10. The eight of "eeeeeeee" need both "bbbb" and "cccc" gone, leaving 2 + 8
    // = 10. The later "ff" pushes out "dd" alone. The limit of 8 lines is not reached.
    const char* lines[] = {"aaaa", "bbbb", "cccc", "dd", "eeeeeeee"};
    for (int i = 0; i < 5; ++i)
        log.Append(i, TraceDirection::Sent, lines[i]);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Entry(0).line, "dd");
    EXPECT_EQ(log.Entry(1).line, "eeeeeeee"); // round the end of the text
    log.Append(5, TraceDirection::Received, "ff");
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Entry(0).line, "eeeeeeee");
    EXPECT_EQ(log.Entry(1).line, "ff");
    EXPECT_EQ(log.Entry(1).direction, TraceDirection::Received);
}

TEST(TraceLogRing, HoldsAHundredThousandLines) {
    TraceLog log;
    ASSERT_EQ(log.Capacity(), 100000);
    char line[16];
    // Runs one past the capacity, 100001 lines in all, so exactly the first, "000000", is dropped.
    for (int i = 0; i <= 100000; ++i) {
        std::snprintf(line, sizeof line, "%06d", i);
        log.Append(i, TraceDirection::Received, line);
    }
    EXPECT_EQ(log.Count(), 100000);
    EXPECT_EQ(log.Entry(0).line, "000001");
    EXPECT_EQ(log.Entry(99999).line, "100000");
}

namespace {
class TraceFileTest : public StationTest {
  protected:
    // The chooser is set through a free function and not on the jig, so it is cleared here to keep
    // it from serving a later test.
    ~TraceFileTest() override { SetTraceLogFileChooser({}); }

    // The chooser copies the path because it stays installed after this call returns. A file that
    // could not be written comes back as an empty string.
    QString SaveTo(const QString& path) {
        SetTraceLogFileChooser([path](QWidget*) { return path; });
        jig.MON_Form_Monitor->MON_Btn_Save->click();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};
} // namespace

TEST_F(TraceFileTest, SavesEveryLineWithTimeAndDirectionBeyondTheListsTwoHundred) {
    // The station's link request, and the same request from the unit's side.
    jig.MF_Form_MainForm->MF_SpeedButton_Start->click();
    ASSERT_TRUE(WaitFor([&] { return pty.Drain().contains(LinkRequestOnLine()); }));
    pty.Write(LinkRequestOnLine());
    TraceLog& log = jig.MON_Form_Monitor->TraceLogLines();
    // The bytes arrive through the port some time after the write, so the test waits for a
    // received line instead of expecting one at once.
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < log.Count(); ++i)
            if (log.Entry(i).direction == TraceDirection::Received) return true;
        return false;
    }));
    // With the port closed no further traffic can be logged, so the saved file and log.Count()
    // describe the same lines.
    jig.COM_LVL0_Serial->ApdComPort1->Close();

    const QStringList lines = SaveTo(dir.Path("trace.txt")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), log.Count());
    const QRegularExpression format(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (TX|RX) [0-9A-FT ]*$)");
    for (const QString& line : lines)
        EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines.front().endsWith(" TX 01 0E 01 01   T   ")) << lines.front().toStdString();
    // The received request has blanks where the sent one carries its T, so the filter matches the
    // echo alone.
    EXPECT_EQ(lines.filter(" RX 01 0E 01 01        ").size(), 1);

    // Far more than the list shows; the monitor's Clear empties only the list.
    for (int i = 0; i < 300; ++i)
        jig.MON_Form_Monitor->MonitorAddTraceLine("04 01 01 00   T   ", TraceDirection::Sent);
    jig.MON_Form_Monitor->MON_Btn_Clear->click();
    EXPECT_EQ(jig.MON_Form_Monitor->TraceLines()->rowCount(), 0);
    // The lines of the first file plus the 300 new ones, each ended by a line break, although the
    // list was emptied just before.
    EXPECT_EQ(SaveTo(dir.Path("trace2.txt")).count('\n'), lines.size() + 300);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TraceFileTest, FileThatCannotBeWrittenGetsAMessage) {
    jig.MON_Form_Monitor->MonitorAddTraceLine("04 01 01 00   T   ", TraceDirection::Sent);
    EXPECT_EQ(SaveTo(dir.Path("no-such-folder/trace.txt")), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes[0].text.contains("no-such-folder/trace.txt"));

    // Cancelling the file dialog writes nothing and says nothing.
    SetTraceLogFileChooser([](QWidget*) { return QString(); });
    jig.MON_Form_Monitor->MON_Btn_Save->click();
    EXPECT_EQ(boxes.size(), 1u);
}
