// File, Records...: the folder, the bench's database and the line's server, shown as the
// station has them, tested before they are kept, and kept in the records settings file (the
// station's 32-byte settings file stays as it was).
#include "app/RecordsDialog.h"
#include "SilentServer.h"
#include "StationFixture.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class RecordsDialogTest : public StationTest {
  protected:
    void Type(QLineEdit* field, const QString& text) {
        field->clear();
        QTest::keyClicks(field, text);
    }
};
} // namespace

TEST_F(RecordsDialogTest, ShowsTheSettingsAndKeepsWhatPassesItsTest) {
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    EXPECT_EQ(dialog.Database->text(), DefaultRecordsDatabase);
    EXPECT_EQ(dialog.Server->text(), "");
    EXPECT_EQ(dialog.Folder->text(), "");

    QDir().mkpath(dir.Path("records"));
    Type(dialog.Folder, dir.Path("records"));
    Type(dialog.Database, dir.Path("line.sqlite"));
    QTest::mouseClick(dialog.TestConnection, Qt::LeftButton);
    EXPECT_TRUE(dialog.TestResult->text().contains("ready")) << dialog.TestResult->text().toStdString();

    // A server that is down now is kept: its runs wait on the bench.
    Type(dialog.Server, "host=" + dir.Path("no-server") + " dbname=velmar user=bench connect_timeout=1");
    QTest::mouseClick(dialog.TestConnection, Qt::LeftButton);
    // The server is tried on the records' own thread; the window goes on meanwhile.
    EXPECT_TRUE(WaitFor([&] { return dialog.TestConnection->isEnabled(); }, 15000));
    EXPECT_TRUE(dialog.TestResult->text().contains("The line's server"))
        << dialog.TestResult->text().toStdString();
    // The error wraps onto several lines: the dialog grows to show every one.
    QCoreApplication::processEvents();
    EXPECT_GE(dialog.TestResult->height(), dialog.TestResult->heightForWidth(dialog.TestResult->width()));
    QTest::mouseClick(dialog.OK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const TRecordsSettings kept = LoadRecordsSettings();
    EXPECT_EQ(kept.database, dir.Path("line.sqlite"));
    EXPECT_TRUE(kept.server.startsWith("host=" + dir.Path("no-server")));
    EXPECT_EQ(StationRecords().Settings().database, kept.database);
    EXPECT_EQ(RememberedRecordFolder(), dir.Path("records"));
    EXPECT_FALSE(QFile::exists(SettingsFileName));
}

TEST_F(RecordsDialogTest, RefusesWhatCannotTakeRecordsAndLeavesItAsItWas) {
    QFile foreign(dir.Path("foreign.sqlite"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("a spreadsheet, not a database");
    foreign.close();
    const QByteArray before = Digest(foreign.fileName());

    const struct {
        const char* database;
        const char* server;
        const char* says;
    } cases[] = {
        {"foreign.sqlite", "", "not a records database"},
        {"", "", "needs a records database"},
        {"ok.sqlite", "host=/tmp dbname=x password=secret", "holds no password"},
        {"ok.sqlite", "dbname", "no key=value"},
    };
    for (const auto& c : cases) {
        TRecordsDialog dialog(jig.MF_Form_MainForm);
        dialog.show();
        Type(dialog.Database, c.database[0] ? dir.Path(c.database) : QString());
        Type(dialog.Server, c.server);
        QTest::mouseClick(dialog.OK, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.database << " " << c.server;
        EXPECT_TRUE(dialog.TestResult->text().contains(c.says)) << dialog.TestResult->text().toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_EQ(Digest(foreign.fileName()), before);
    EXPECT_FALSE(QFile::exists(RecordsSettingsFileName));
}

TEST_F(RecordsDialogTest, ServerThatSaysNothingLeavesTheDialogWorking) {
    SilentServer server;
    ASSERT_GT(server.Port(), 0);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    Type(dialog.Database, dir.Path("line.sqlite"));
    Type(dialog.Server,
         QStringLiteral("host=127.0.0.1 port=%1 dbname=velmar connect_timeout=20").arg(server.Port()));
    QTest::mouseClick(dialog.TestConnection, Qt::LeftButton);
    EXPECT_TRUE(dialog.TestResult->text().contains("Line's server: connecting..."))
        << dialog.TestResult->text().toStdString();
    EXPECT_FALSE(dialog.TestConnection->isEnabled()); // one test at a time

    // The dialog's events go on while the server holds the connection.
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }, 15000));
    Type(dialog.Folder, dir.Path("typed meanwhile"));
    EXPECT_EQ(dialog.Folder->text(), dir.Path("typed meanwhile"));
    server.Release();
    EXPECT_TRUE(server.HeldUntilReleased());
    ASSERT_TRUE(WaitFor([&] { return dialog.TestConnection->isEnabled(); }, 15000));
    EXPECT_TRUE(dialog.TestResult->text().contains("The line's server"))
        << dialog.TestResult->text().toStdString();
}

// Browsing for the database never opens the bench file inside the station: closing any
// descriptor of it would drop the process's locks on the file that the records hold open (the
// file dialog's standard icons read a file's first bytes to tell its type).
TEST_F(RecordsDialogTest, BrowsingForTheDatabaseNeverOpensTheFile) {
    const QString bench = dir.Path("bench.sqlite");
    {
        QFile file(bench);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, bench.toLocal8Bit().constData(), IN_OPEN), 0);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.Database->setText(bench);
    bool shown = false;
    QTimer::singleShot(800, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* files = qobject_cast<QFileDialog*>(window)) {
                shown = true;
                files->reject();
            }
    });
    dialog.BrowseDatabase->click();
    EXPECT_TRUE(shown);
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file was opened";
    ::close(watch);
}
