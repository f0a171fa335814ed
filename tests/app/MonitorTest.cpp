// The serial monitor over the running station: typed messages, the bounded trace list, Clear,
// and Start and Stop of the link.
#include "StationFixture.h"
#include "monitor/MON_Form.h"
#include "monitor/TraceListModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <optional>

namespace {
// What Send queued: the one message in the outgoing queue, or nothing.
std::optional<QByteArray> QueuedMessage(TStationJig& jig) {
    // 256 bytes hold the largest message the one-byte count allows: the count itself and 255 bytes
    // after it.
    uint8_t message[256];
    if (!MsgQueueTake(jig, message)) return std::nullopt;
    EXPECT_TRUE(MsgQueueEmpty(jig)) << "more than one message queued";
    // The first byte counts the bytes that follow it and stays in the result, so 03 00 A9 04 comes
    // back as four bytes and an empty message as the single byte 00.
    return QByteArray(reinterpret_cast<const char*>(message), 1 + message[0]);
}

// The box text is compared whole, so the 19 blanks that end the first two lines and the four that
// make up the third count as much as the words.
QString InvalidCharactersText() {
    const QString pad(19, QLatin1Char(' '));
    return QStringLiteral("Send Data contains invalid characters.") + pad + QLatin1Char('\n') +
           QStringLiteral("Valid characters are:  0123456789 ABCDEF") + pad + QLatin1Char('\n') +
           QString(4, ' ');
}

struct TypedText {
    const char* name;
    QString typed;
    QString shown;         // the edit afterwards
    const char* queuedHex; // length byte and bytes; nullptr when Send must refuse
};

QString Repeat(const char* piece, int times) {
    return QString::fromLatin1(piece).repeated(times);
}
} // namespace

using MonitorTest = StationTest;

inline void PrintTo(const TypedText& c, std::ostream* out) {
    *out << c.name;
}

class MonitorSendTest : public StationTest, public ::testing::WithParamInterface<TypedText> {};

TEST_P(MonitorSendTest, TypedHexIsQueuedAsOneMessageOrRefusedWhole) {
    const TypedText& c = GetParam();
    jig.MON_Form_Monitor->MON_Edit_SendData->setText(c.typed);
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    EXPECT_EQ(jig.MON_Form_Monitor->MON_Edit_SendData->text(), c.shown);
    // The case's queuedHex picks the branch: a message must be queued without any box, or one
    // error box must appear with nothing queued.
    if (c.queuedHex) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(QueuedMessage(jig), QByteArray::fromHex(c.queuedHex));
    } else {
        // This must stop the test on failure, because the next lines read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes[0].text, InvalidCharactersText());
        // Refusal covers the whole text: in "00 a9 x4" two good bytes come before the bad one, and
        // not even those may be queued.
        EXPECT_EQ(QueuedMessage(jig), std::nullopt);
    }
}

// 300 characters of which only the first 255 count: 127 pairs "AB", a lone "A", then letters that
// would be refused if they were looked at.
const QString Long300 = Repeat("AB", 127) + QStringLiteral("A") + Repeat("X", 45);

// Two digits make a byte, and a last digit without a partner is dropped: "0A1" gives 01 0A, and
// "7" gives 00, a message with no bytes that is queued all the same. In the long case 255
// characters are 127 pairs and a lone digit, hence the count 7F; the X's start at character 256,
// so they cause no refusal although they would earlier in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorSendTest,
    ::testing::Values(TypedText{"LowerCaseUpperedAndPaired", "00 a9 04", "00 A9 04", "0300A904"},
                      TypedText{"LoneLastDigitDropped", "0A1", "0A1", "010A"},
                      TypedText{"SingleDigit", "7", "7", "00"}, TypedText{"SpacesOnly", "   ", "   ", "00"},
                      TypedText{"BadDigit", "0g", "0G", nullptr},
                      TypedText{"BadAfterGoodBytes", "00 a9 x4", "00 A9 X4", nullptr},
                      TypedText{"Only255CharactersCount", Long300, Long300,
                                "7F"
                                "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"
                                "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"
                                "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"
                                "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"}),
    [](const ::testing::TestParamInfo<TypedText>& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, SendIntoAFullQueueSaysTheMessageWasNotSent) {
    const uint8_t filler[] = {1, 0};
    // Two-byte fillers go in until one is refused. The typed message takes eight bytes with its
    // count, so it cannot fit where a filler did not.
    while (MsgQueuePut(jig, filler)) {
    }
    const int waiting = MsgQueueUsed(jig);
    jig.MON_Form_Monitor->MON_Edit_SendData->setText(QStringLiteral("00 A4 00 00 00 01 01"));
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes[0].text.startsWith("The message was not sent: the outgoing queue is full"))
        << boxes[0].text.toStdString();
    // The count from before the click must still hold: the refused message neither went in nor
    // pushed out one that was waiting.
    EXPECT_EQ(MsgQueueUsed(jig), waiting);
    MsgQueueClear(jig);
}

// An edit with nothing in it differs from one with only spaces: the spaces queue a message of
// length 00, while this queues none and shows no box.
TEST_F(MonitorTest, EmptyTextSendsNothing) {
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QueuedMessage(jig), std::nullopt);
}

TEST_F(MonitorTest, TraceKeepsTheNewest200LinesWithTheNewestSelected) {
    // The same model serves before and after Clear, so this pointer stays good for the whole test.
    TraceListModel* lines = jig.MON_Form_Monitor->TraceLines();
    for (int i = 1; i <= 201; ++i)
        jig.MON_Form_Monitor->MonitorAddTraceLine(QStringLiteral("line %1").arg(i).toLatin1().constData(),
                                                  TraceDirection::Received);
    EXPECT_EQ(lines->rowCount(), 200);
    EXPECT_EQ(lines->Line(0), "line 2");
    EXPECT_EQ(lines->Line(199), "line 201");
    // The rows are checked at once but the selection is waited for, as it may follow an added line
    // later.
    EXPECT_TRUE(WaitFor([&] { return jig.MON_Form_Monitor->SelectedRow() == 199; }));

    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_Clear, Qt::LeftButton);
    EXPECT_EQ(lines->rowCount(), 0);
    jig.MON_Form_Monitor->MonitorAddTraceLine("after clear", TraceDirection::Received);
    EXPECT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->Line(0), "after clear");
    EXPECT_TRUE(WaitFor([&] { return jig.MON_Form_Monitor->SelectedRow() == 0; }));
}

TEST_F(MonitorTest, StartTracesTheLinkAndStopKeepsTheLastStatusText) {
    // The bare text before Start; the failed link step later adds " - " and more, which is how the
    // wait below tells the two apart.
    EXPECT_EQ(jig.MON_Form_Monitor->MON_Label_LinkState->text(), "Link Lost");
    EXPECT_FALSE(jig.MON_Form_Monitor->MON_Btn_Read->isVisible());
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_Start, Qt::LeftButton);
    ASSERT_TRUE(SerialPortIsOpen(jig));
    // The link request goes out at once, traced as sent.
    ASSERT_TRUE(WaitFor([&] { return jig.MON_Form_Monitor->TraceLines()->rowCount() >= 1; }));
    EXPECT_EQ(jig.MON_Form_Monitor->TraceLines()->Line(0), "01 0E 01 01   T   ");
    // Nobody answers: the next link step says so.
    ASSERT_TRUE(WaitFor(
        [&] { return jig.MON_Form_Monitor->MON_Label_LinkState->text().startsWith("Link Lost - "); }));
    const QString lastText = jig.MON_Form_Monitor->MON_Label_LinkState->text();

    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_Stop, Qt::LeftButton);
    EXPECT_FALSE(SerialPortIsOpen(jig));
    // With the timers off no link step comes by itself, so the test calls one directly further
    // down.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(jig.COM_LVL0_Serial->Timer(i)->Enabled());
    // A link step while the port is closed says nothing and sends nothing.
    const int rows = jig.MON_Form_Monitor->TraceLines()->rowCount();
    LinkTimerExpired(jig, 0);
    EXPECT_EQ(jig.MON_Form_Monitor->TraceLines()->rowCount(), rows);
    EXPECT_EQ(jig.MON_Form_Monitor->MON_Label_LinkState->text(), lastText);
}

namespace {
// Both ends are included. In an empty list "line n" lands in row n - 1, until the list is full and
// rows start to move up.
void AddLines(TStationJig& jig, int from, int to) {
    for (int i = from; i <= to; ++i)
        jig.MON_Form_Monitor->MonitorAddTraceLine(QStringLiteral("line %1").arg(i).toLatin1().constData(),
                                                  TraceDirection::Received);
}

QString TopLine(TStationJig& jig) {
    QListView* list = jig.MON_Form_Monitor->MON_ListBox_CommsMsg;
    // The point is in viewport coordinates, just inside the top left corner. With no row there the
    // index is invalid and the result is an empty string.
    return list->indexAt(QPoint(2, 2)).data().toString();
}
} // namespace

// Escape, while the operator types into Send, leaves the monitor open: it has no Cancel button.
TEST_F(MonitorTest, EscapeDoesNothing) {
    jig.MON_Form_Monitor->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(jig.MON_Form_Monitor));
    jig.MON_Form_Monitor->MON_Edit_SendData->setFocus();
    QTest::keyClicks(jig.MON_Form_Monitor->MON_Edit_SendData, "00 A9");
    // Escape goes once to the edit, where the operator would be typing, and once straight to the
    // form; neither may close it or clear the text.
    QTest::keyClick(jig.MON_Form_Monitor->MON_Edit_SendData, Qt::Key_Escape);
    QTest::keyClick(jig.MON_Form_Monitor, Qt::Key_Escape);
    EXPECT_TRUE(jig.MON_Form_Monitor->isVisible());
    EXPECT_EQ(jig.MON_Form_Monitor->MON_Edit_SendData->text(), "00 A9");
    jig.MON_Form_Monitor->close();
}

// Scrolled up, the operator keeps reading the same lines while new ones arrive, also once the
// full list drops its oldest; back at the bottom the view follows the newest again.
TEST_F(MonitorTest, ViewStaysWhereTheOperatorScrolledUntilBackAtTheBottom) {
    jig.MON_Form_Monitor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MON_Form_Monitor));
    QListView* list = jig.MON_Form_Monitor->MON_ListBox_CommsMsg;
    QScrollBar* bar = list->verticalScrollBar();
    AddLines(jig, 1, 150);
    // Both conditions matter: a scroll to the newest line still pending here could undo the
    // scrollTo below.
    ASSERT_TRUE(WaitFor(
        [&] { return jig.MON_Form_Monitor->SelectedRow() == 149 && bar->value() == bar->maximum(); }));

    list->scrollTo(jig.MON_Form_Monitor->TraceLines()->index(100), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    ASSERT_EQ(TopLine(jig), "line 101");
    for (int batch = 0; batch < 10; ++batch) { // 100 more lines, in several passes of the loop
        AddLines(jig, 151 + 10 * batch, 160 + 10 * batch);
        QApplication::processEvents();
    }
    // The selection goes on following the newest line even while the view stays put.
    ASSERT_TRUE(WaitFor([&] { return jig.MON_Form_Monitor->SelectedRow() == 199; }));
    EXPECT_EQ(jig.MON_Form_Monitor->TraceLines()->Line(199), "line 250");
    EXPECT_EQ(TopLine(jig), "line 101") << "the view moved while the operator read";

    bar->setValue(bar->maximum());
    QApplication::processEvents();
    AddLines(jig, 251, 260);
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return bar->value() == bar->maximum() && TopLine(jig) != "line 101";
    }));
    const QRect newest = list->visualRect(jig.MON_Form_Monitor->TraceLines()->index(199));
    EXPECT_TRUE(list->viewport()->rect().contains(newest)) << "the newest line is in view again";
    jig.MON_Form_Monitor->close();
}

// A trace line is never cut short or elided: a line wider than the list scrolls sideways.
TEST_F(MonitorTest, LongTraceLinesAreShownWholeAndScrollSideways) {
    jig.MON_Form_Monitor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(jig.MON_Form_Monitor));
    QListView* list = jig.MON_Form_Monitor->MON_ListBox_CommsMsg;
    AddLines(jig, 1, 3);
    // Thirty groups of 12 characters and a tail of 6 make 366 characters.
    const QString longLine = QString::fromLatin1("00 C1 00 00 ").repeated(30) + "  R   ";
    jig.MON_Form_Monitor->MonitorAddTraceLine(longLine.toLatin1().constData(), TraceDirection::Received);
    ASSERT_TRUE(WaitFor([&] { return jig.MON_Form_Monitor->SelectedRow() == 3; }));
    QApplication::processEvents();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const int needed = list->fontMetrics().horizontalAdvance(longLine);
    // The furthest scroll plus the visible width is the width that can be reached: if the text
    // needs 2500 pixels and 400 are visible, the bar must go to at least 2100.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), needed);
    jig.MON_Form_Monitor->close();
}
