// The serial monitor over the running station: typed messages, the bounded trace list, Clear,
// and Start and Stop of the link.
#include "StationFixture.h"
#include "monitor/MON_Form.h"
#include "monitor/TraceListModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {
// What Send queued: the one message in the outgoing queue, or nothing.
std::optional<QByteArray> QueuedMessage() {
    uint8_t message[256];
    if (!MsgQueueTake(message)) return std::nullopt;
    EXPECT_TRUE(MsgQueueEmpty()) << "more than one message queued";
    return QByteArray(reinterpret_cast<const char*>(message), 1 + message[0]);
}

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
    MON_Form_Monitor->MON_Edit_SendData->setText(c.typed);
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    EXPECT_EQ(MON_Form_Monitor->MON_Edit_SendData->text(), c.shown);
    if (c.queuedHex) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(QueuedMessage(), QByteArray::fromHex(c.queuedHex));
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes[0].text, InvalidCharactersText());
        EXPECT_EQ(QueuedMessage(), std::nullopt);
    }
}

// 300 characters of which only the first 255 count: 127 pairs "AB", a lone "A", then letters that
// would be refused if they were looked at.
const QString Long300 = Repeat("AB", 127) + QStringLiteral("A") + Repeat("X", 45);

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
    while (MsgQueuePut(filler)) {
    }
    const int waiting = MsgQueueUsed();
    MON_Form_Monitor->MON_Edit_SendData->setText(QStringLiteral("00 A4 00 00 00 01 01"));
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes[0].text.startsWith("The message was not sent: the outgoing queue is full"))
        << boxes[0].text.toStdString();
    EXPECT_EQ(MsgQueueUsed(), waiting);
    MsgQueueClear();
}

TEST_F(MonitorTest, EmptyTextSendsNothing) {
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QueuedMessage(), std::nullopt);
}

TEST_F(MonitorTest, TraceKeepsTheNewest200LinesWithTheNewestSelected) {
    TraceListModel* lines = MON_Form_Monitor->TraceLines();
    for (int i = 1; i <= 201; ++i)
        MonitorAddTraceLine(QStringLiteral("line %1").arg(i).toLatin1().constData(),
                            TraceDirection::Received);
    EXPECT_EQ(lines->rowCount(), 200);
    EXPECT_EQ(lines->Line(0), "line 2");
    EXPECT_EQ(lines->Line(199), "line 201");
    EXPECT_TRUE(WaitFor([] { return MON_Form_Monitor->SelectedRow() == 199; }));

    QTest::mouseClick(MON_Form_Monitor->MON_Btn_Clear, Qt::LeftButton);
    EXPECT_EQ(lines->rowCount(), 0);
    MonitorAddTraceLine("after clear", TraceDirection::Received);
    EXPECT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->Line(0), "after clear");
    EXPECT_TRUE(WaitFor([] { return MON_Form_Monitor->SelectedRow() == 0; }));
}

TEST_F(MonitorTest, StartTracesTheLinkAndStopKeepsTheLastStatusText) {
    EXPECT_EQ(MON_Form_Monitor->MON_Label_LinkState->text(), "Link Lost");
    EXPECT_FALSE(MON_Form_Monitor->MON_Btn_Read->isVisible());
    QTest::mouseClick(MON_Form_Monitor->MON_Btn_Start, Qt::LeftButton);
    ASSERT_TRUE(SerialPortIsOpen());
    // The link request goes out at once, traced as sent.
    ASSERT_TRUE(WaitFor([] { return MON_Form_Monitor->TraceLines()->rowCount() >= 1; }));
    EXPECT_EQ(MON_Form_Monitor->TraceLines()->Line(0), "01 0E 01 01   T   ");
    // Nobody answers: the next link step says so.
    ASSERT_TRUE(
        WaitFor([] { return MON_Form_Monitor->MON_Label_LinkState->text().startsWith("Link Lost - "); }));
    const QString lastText = MON_Form_Monitor->MON_Label_LinkState->text();

    QTest::mouseClick(MON_Form_Monitor->MON_Btn_Stop, Qt::LeftButton);
    EXPECT_FALSE(SerialPortIsOpen());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(COM_LVL0_Serial->Timer(i)->Enabled());
    // A link step while the port is closed says nothing and sends nothing.
    const int rows = MON_Form_Monitor->TraceLines()->rowCount();
    LinkTimerExpired(0);
    EXPECT_EQ(MON_Form_Monitor->TraceLines()->rowCount(), rows);
    EXPECT_EQ(MON_Form_Monitor->MON_Label_LinkState->text(), lastText);
}
