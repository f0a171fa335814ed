// File, Records...: the folder, the bench's database and the line's server, shown as the
// station has them, tested before they are kept, and kept in the records settings file (the
// station's 32-byte settings file stays as it was); the bench's recent runs, searched by serial
// number, with where each stands with the line's server.
#include "app/RecordsDialog.h"
#include "SilentServer.h"
#include "StationFixture.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/RecentRunsBox.h"
#include "app/RecordFolder.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

namespace {
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A run of one step, whose result makes the verdict.
TRun BenchRun(const QString& serial, StepResult result, const QString& started) {
    TRun run;
    run.id = NewRunId();
    run.serialNumber = serial;
    run.model = QStringLiteral("Larch");
    run.operatorName = QStringLiteral("anna");
    run.station = QStringLiteral("bench-3:COM1");
    run.stationVersion = QStringLiteral("1.0.0");
    run.started = RunTimeFromText(started);
    run.ended = run.started.addSecs(240);
    TRunStep step;
    step.name = QStringLiteral("Key 5");
    step.cell = 5;
    step.result = result;
    step.at = run.started.addSecs(5);
    run.steps = {step};
    return run;
}

// A run as the bench's file holds it: in the outbox or not, refused by the server so often.
struct TBenchRun {
    TBenchRun(TRun stored, bool queued = false, int triesSoFar = 0, QString reason = {})
        : run(std::move(stored)), inOutbox(queued), tries(triesSoFar), refused(std::move(reason)) {}
    TRun run;
    bool inOutbox;
    int tries;
    QString refused;
};

class RecordsDialogTest : public StationTest {
  protected:
    void Type(QLineEdit* field, const QString& text) {
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Into the bench's file the station's settings name, as the station saves and sends them.
    void StoreOnBench(const std::vector<TBenchRun>& runs) {
        TRecordConnection bench;
        QString error;
        ASSERT_TRUE(bench.OpenBenchFile(QString::fromLatin1(DefaultRecordsDatabase), &error))
            << error.toStdString();
        QSqlQuery query(bench.Db());
        query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        for (const TBenchRun& stored : runs) {
            ASSERT_EQ(StoreRun(bench.Db(), stored.run, stored.inOutbox, &error), StoreOutcome::Stored)
                << error.toStdString();
            if (stored.tries == 0) continue;
            query.prepare(QStringLiteral("UPDATE outbox SET tries = ?, refused = ? WHERE run_id = ?"));
            query.addBindValue(stored.tries);
            query.addBindValue(stored.refused);
            query.addBindValue(stored.run.id);
            ASSERT_TRUE(query.exec());
        }
    }

    // The table's rows as shown, the columns from the serial number to the line status.
    static std::vector<QStringList> Rows(const TRecentRunsBox* box,
                                         int columns = TRecentRunsBox::LineColumn + 1) {
        std::vector<QStringList> rows;
        for (int row = 0; row < box->Table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < columns; ++column)
                cells << box->Table->item(row, column)->text();
            rows.push_back(cells);
        }
        return rows;
    }
    // The text a tooltip shows, as Qt reads it (markup when it looks like markup).
    static QString ToolTipShown(const QTableWidgetItem* item) {
        QTextDocument shown;
        if (Qt::mightBeRichText(item->toolTip()))
            shown.setHtml(item->toolTip());
        else
            shown.setPlainText(item->toolTip());
        return shown.toPlainText();
    }
    static QStringList Serials(const TRecentRunsBox* box) {
        QStringList serials;
        for (const QStringList& row : Rows(box, 1))
            serials << row.front();
        return serials;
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
    EXPECT_TRUE(WaitFor([&] { return shown; }));
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file was opened";
    ::close(watch);
}

TEST_F(RecordsDialogTest, RecentRunsNewestFirstWithWhereEachStandsWithTheLine) {
    const QString reason = QStringLiteral("value too long for type character varying(64) in column operator");
    // Newest by the time in UTC: the last run started 10:00 at +03:00, before all the others.
    StoreOnBench({
        {BenchRun("LR-0001", StepResult::Passed, "2026-12-22T08:15:02.000+01:00"), false},
        {BenchRun("LR-0002", StepResult::Failed, "2026-12-22T09:00:00.000+01:00"), true},
        {BenchRun("LR-0003", StepResult::Failed, "2026-12-22T08:30:00.000+00:00"), true, MaxServerTries,
         reason},
        {BenchRun("LR-0004", StepResult::Untested, "2026-12-22T10:00:00.000+03:00"), true, 1, reason},
    });
    TRecordsSettings settings;
    settings.server = "host=" + dir.Path("no-server") + " dbname=velmar user=bench connect_timeout=1";
    ASSERT_TRUE(SaveRecordsSettings(settings));
    StationRecords().Reload();

    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    const std::vector<QStringList> expected = {
        {"LR-0003", "Larch", "FAIL", "2026-12-22 08:30:00", "held back: " + reason},
        {"LR-0002", "Larch", "FAIL", "2026-12-22 09:00:00", "waiting for the line's server"},
        {"LR-0001", "Larch", "PASS", "2026-12-22 08:15:02", "on the line's server"},
        // Refused once: tried again at the next sendings.
        {"LR-0004", "Larch", "INCOMPLETE", "2026-12-22 10:00:00", "waiting for the line's server"},
    };
    EXPECT_EQ(Rows(dialog.RecentRuns), expected);
    EXPECT_EQ(ToolTipShown(dialog.RecentRuns->Table->item(0, TRecentRunsBox::LineColumn)),
              "held back: " + reason);

    // Every column's caption and texts are whole, side by side, but for the held-back reason,
    // which the line status column cuts short (its tooltip holds it).
    QApplication::processEvents();
    const QTableWidget* table = dialog.RecentRuns->Table;
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    for (int column = 0; column < TRecentRunsBox::Columns; ++column) {
        const int width = table->columnWidth(column);
        EXPECT_GE(width, table->horizontalHeader()->sectionSizeHint(column)) << "column " << column;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString text = table->item(row, column)->text();
            if (text.startsWith("held back")) continue;
            EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + 6, width) << text.toStdString();
        }
    }

    // A bench alone keeps its runs to itself.
    settings.server.clear();
    QString error;
    ASSERT_TRUE(StationRecords().ChangeSettings(settings, &error)) << error.toStdString();
    dialog.RecentRuns->Refresh();
    EXPECT_EQ(Rows(dialog.RecentRuns)[2].last(), "this bench only");
}

TEST_F(RecordsDialogTest, SearchFiltersBySerialPrefixAsTyped) {
    const QStringList serials = {"AB_100", "ABX100", "ab-200", "ZZ%1", "Q\\1"};
    std::vector<TBenchRun> runs;
    for (int i = 0; i < serials.size(); ++i)
        runs.push_back(
            {BenchRun(serials[i], StepResult::Passed,
                      QStringLiteral("2026-12-22T08:%1:00.000+01:00").arg(i, 2, 10, QLatin1Char('0')))});
    StoreOnBench(runs);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();

    const struct {
        const char* typed;
        QStringList shown; // newest first
    } cases[] = {
        {"", {"Q\\1", "ZZ%1", "ab-200", "ABX100", "AB_100"}},
        {"ab", {"ab-200", "ABX100", "AB_100"}}, // case-blind
        {"AB_", {"AB_100"}},                    // the wildcards of LIKE are letters of the serial
        {"zz%", {"ZZ%1"}},
        {"%", {}},
        {"Q\\", {"Q\\1"}},
        {" ab-2", {"ab-200"}},
        {"B", {}}, // the start of the serial, not anywhere in it
    };
    for (const auto& c : cases) {
        Type(dialog.RecentRuns->Search, QString::fromLatin1(c.typed));
        EXPECT_EQ(Serials(dialog.RecentRuns), c.shown) << c.typed;
    }
    EXPECT_EQ(dialog.RecentRuns->Shown->text(), "No run of a serial number starting B.");

    // A scanner's Enter picks the unit's newest run and leaves the dialog open.
    Type(dialog.RecentRuns->Search, "AB");
    QTest::keyClick(dialog.RecentRuns->Search, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.RecentRuns->Selected());
    EXPECT_EQ(dialog.RecentRuns->Selected()->serialNumber, "ab-200");
}

TEST_F(RecordsDialogTest, ShowsTheNewestRunsUpToTheLimit) {
    std::vector<TBenchRun> runs;
    const QDateTime first = RunTimeFromText("2026-12-22T06:00:00.000+01:00");
    for (int i = 0; i < RecentRunsShown + 5; ++i) {
        TRun run = BenchRun(QStringLiteral("LR-%1").arg(i, 4, 10, QLatin1Char('0')), StepResult::Passed, {});
        // Every other bench clock three hours ahead: newest by the instant, not by the text.
        run.started = first.addSecs(i * 60).toOffsetFromUtc(i % 2 ? 0 : 3 * 3600);
        run.ended = run.started.addSecs(240);
        runs.emplace_back(run);
    }
    StoreOnBench(runs);
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    const QStringList shown = Serials(dialog.RecentRuns);
    ASSERT_EQ(shown.size(), RecentRunsShown);
    EXPECT_EQ(shown.front(), "LR-0204");
    EXPECT_EQ(shown.back(), "LR-0005");
    EXPECT_TRUE(dialog.RecentRuns->Shown->text().startsWith("The 200 newest runs"))
        << dialog.RecentRuns->Shown->text().toStdString();
}

// A stored text is shown as it is stored: no markup read from a serial number, and a control
// character as its escape, on one line.
TEST_F(RecordsDialogTest, StoredTextsAreShownAsText) {
    StoreOnBench({{BenchRun("<b>x</b>", StepResult::Failed, "2026-12-22T08:00:00.000+01:00"), true,
                   MaxServerTries, "<i>no</i> value"},
                  {BenchRun("LR\x1b[2J\n1", StepResult::Failed, "2026-12-22T08:01:00.000+01:00")}});
    TRecordsDialog dialog(jig.MF_Form_MainForm);
    dialog.show();
    EXPECT_EQ(Serials(dialog.RecentRuns), QStringList({"LR\\x1b[2J\\n1", "<b>x</b>"}));
    EXPECT_EQ(ToolTipShown(dialog.RecentRuns->Table->item(1, TRecentRunsBox::LineColumn)),
              "held back: <i>no</i> value");
    Type(dialog.RecentRuns->Search, "<b>");
    EXPECT_EQ(dialog.RecentRuns->Shown->text(), "1 run(s) starting <b>, newest first.");
    EXPECT_EQ(dialog.RecentRuns->Shown->textFormat(), Qt::PlainText);
}
