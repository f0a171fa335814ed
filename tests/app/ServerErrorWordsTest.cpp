// File, Records... tells why the line's server cannot be used in words, with the driver's own
// text on the line below: against no server at all and a PostgreSQL server of the test's own
// that refuses the login or has no such database, and for the driver's other texts.
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/RecordsDialog.h"
#include "tests/records/PostgresServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
constexpr int PatienceMs = 15000; // generous: the machine may be loaded; no timing is judged

class ServerErrorWordsTest : public StationTest {
  protected:
    // The dialog's lines after Test Connection with the server address typed.
    QStringList TestConnection(const QString& server) {
        TRecordsDialog dialog(jig.MF_Form_MainForm);
        dialog.show();
        dialog.Database->setText(dir.Path(QStringLiteral("line.sqlite")));
        dialog.Server->setText(server);
        QTest::mouseClick(dialog.TestConnection, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return dialog.TestConnection->isEnabled(); }, PatienceMs));
        return dialog.TestResult->text().split(QLatin1Char('\n'));
    }
};
} // namespace

TEST_F(ServerErrorWordsTest, TheDialogSaysWhyTheServerCannotBeUsedAndGivesTheDriversText) {
    ASSERT_TRUE(PostgresServer::Available()) << "the project's setup installs PostgreSQL";
    PostgresServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    const struct {
        QString address;
        const char* words;
        QString driverSays;
    } cases[] = {
        {QStringLiteral("host=%1 dbname=velmar connect_timeout=5").arg(dir.Path(QStringLiteral("no-server"))),
         "The line's server could not be reached.", QStringLiteral("No such file or directory")},
        {QStringLiteral("host=%1 dbname=postgres user=nobody").arg(server.SocketDir()),
         "The line's server refused the login.", QStringLiteral("role \"nobody\" does not exist")},
        {QStringLiteral("host=%1 dbname=nowhere user=postgres").arg(server.SocketDir()),
         "The line's server has no database of the name in the address.",
         QStringLiteral("database \"nowhere\" does not exist")},
    };
    for (const auto& c : cases) {
        const QStringList lines = TestConnection(c.address);
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("ready")));
        EXPECT_EQ(lines[1], c.words);
        EXPECT_TRUE(lines[2].contains(c.driverSays)) << lines[2].toStdString();
    }
    EXPECT_EQ(TestConnection(server.Address()).value(1), "Line's server: connected.");
}

TEST_F(ServerErrorWordsTest, EveryDriverTextHasItsWordsAndOtherTextsStayAsTheyAre) {
    const QString at = QStringLiteral("The line's server (host=db.line dbname=velmar user=bench): ");
    const QString qt = QStringLiteral(" QPSQL: Unable to connect"); // Qt's driver's own words
    const struct {
        const char* libpq;
        const char* words;
    } cases[] = {
        {"connection to server at \"10.0.0.9\", port 5432 failed: timeout expired",
         "The line's server could not be reached."},
        {"connection to server at \"10.0.0.9\", port 5432 failed: Connection refused Is the server running "
         "on "
         "that host and accepting TCP/IP connections?",
         "The line's server could not be reached."},
        {"could not translate host name \"db.line\" to address: Name or service not known",
         "The line's server could not be reached."},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL: password authentication failed for "
         "user \"bench\"",
         "The line's server refused the login."},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL: no pg_hba.conf entry for host "
         "\"10.0.0.5\", user \"bench\", database \"velmar\", no encryption",
         "The line's server refused the login."},
        {"connection to server at \"10.0.0.9\", port 5432 failed: fe_sendauth: no password supplied",
         "The line's server refused the login."},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL: sorry, too many clients already",
         "The line's server takes no connections now."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerErrorInWords(at + QString::fromLatin1(c.libpq) + qt),
                  QString::fromLatin1(c.words) + QLatin1Char('\n') + QString::fromLatin1(c.libpq));
    // The records' own words for a server that answered but cannot take records.
    EXPECT_EQ(ServerErrorInWords(at + QStringLiteral("holds another program's tables, not test records.")),
              "The line's server could not be used.\nholds another program's tables, not test records.");

    // The records' status names the server's error after its own words.
    EXPECT_EQ(
        ServerErrorInWords(QStringLiteral("Records: bench.sqlite; 2 run(s) wait for the line's server: ") +
                           at + QStringLiteral("timeout expired") + qt),
        "Records: bench.sqlite; 2 run(s) wait for the line's server: The line's server could not be "
        "reached.\ntimeout expired");
    for (const char* own :
         {"The bench needs a records database.", "The address names no host and no database.",
          "Records: bench.sqlite; the line's server has every run."})
        EXPECT_EQ(ServerErrorInWords(QString::fromLatin1(own)), own);
}
