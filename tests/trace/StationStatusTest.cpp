// The jig's state on the line's server for the line's view: written over at every change of the
// run (a burst of key reports is one status) with a notification on the line's channel.
#include "PostgresServer.h"
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/StatusReporter.h"
#include "records/RecordConnection.h"
#include "records/RecordsSettings.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace {
class StationStatusTest : public StationTest {
  protected:
    void SetUp() override {
        if (!PostgresServer::Available()) GTEST_SKIP() << "no PostgreSQL server programs";
        ASSERT_TRUE(server.Start()) << server.Error();
        TRecordsSettings settings;
        settings.server = server.Address();
        ASSERT_TRUE(SaveRecordsSettings(settings));
        StationRecords().Reload();
        StationTest::SetUp();
        QString error;
        ASSERT_TRUE(ParseServerAddress(server.Address(), &address, &error));
        ASSERT_TRUE(line.OpenServer(address, &error)) << error.toStdString();
    }
    // The station's row as the line's view reads it: "model serial passed/failed/total verdict".
    QString Row() {
        QSqlQuery query(line.Db());
        if (!query.exec(
                QStringLiteral("SELECT model, steps_passed, steps_failed, steps_total, verdict, link_state "
                               "FROM station_status")) ||
            !query.next())
            return {};
        return QStringLiteral("%1 %2/%3/%4 %5 %6")
            .arg(query.value(0).toString())
            .arg(query.value(1).toInt())
            .arg(query.value(2).toInt())
            .arg(query.value(3).toInt())
            .arg(query.value(4).toString(), query.value(5).toString());
    }

    PostgresServer server;
    TServerAddress address;
    TRecordConnection line;
};
} // namespace

TEST_F(StationStatusTest, FollowsTheRunAndTellsTheLinesChannel) {
    int notified = 0;
    QSqlDriver* driver = line.Db().driver();
    ASSERT_TRUE(driver->subscribeToNotification(QString::fromLatin1(LineChannel)));
    QObject::connect(driver, &QSqlDriver::notification,
                     [&](const QString& channel, QSqlDriver::NotificationSource, const QVariant&) {
                         notified += channel == LineChannel;
                     });

    EXPECT_TRUE(WaitFor([&] { return Row().endsWith("0/0/0  Port closed"); }, 10000)) << Row().toStdString();
    Identity(jig, 3, 2, 3);
    EXPECT_TRUE(WaitFor([&] { return Row().startsWith("Larch 0/0/36 INCOMPLETE"); }, 10000))
        << Row().toStdString();
    PressAndRelease(jig, RxLarchKeyReport, {5, 6, 7});
    EXPECT_TRUE(WaitFor([&] { return Row().startsWith("Larch 3/0/36 INCOMPLETE"); }, 10000))
        << Row().toStdString();
    EXPECT_TRUE(WaitFor([&] { return notified >= 3; }, 10000)) << notified;
    // One row per station, written over.
    QSqlQuery count(line.Db());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM station_status")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    EXPECT_EQ(jig.MF_Form_MainForm->StatusReporter->Now().stepsPassed, 3);
}

// The jigs of a bench share the sender: each station's latest status reaches the server, one
// jig's never standing in for another's.
TEST_F(StationStatusTest, StatusesOfTwoJigsToldTogetherBothArrive) {
    const auto rowsOf = [&] {
        QStringList rows;
        QSqlQuery query(line.Db());
        if (query.exec(QStringLiteral("SELECT station, model FROM station_status WHERE station LIKE 'pc-7:%' "
                                      "ORDER BY station")))
            while (query.next())
                rows << query.value(0).toString() + " " + query.value(1).toString();
        return rows.join(", ");
    };
    TStationStatus third;
    third.station = QStringLiteral("pc-7:COM3");
    third.model = QStringLiteral("Cedar");
    TStationStatus fourth = third;
    fourth.station = QStringLiteral("pc-7:COM4");
    fourth.model = QStringLiteral("Aspen");
    StationRecords().TellStatus(third);
    StationRecords().TellStatus(fourth);
    // Sooner than the heartbeat would send them again.
    EXPECT_TRUE(WaitFor([&] { return rowsOf() == "pc-7:COM3 Cedar, pc-7:COM4 Aspen"; }, 3000))
        << rowsOf().toStdString();
}
