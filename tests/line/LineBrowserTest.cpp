// velmar-line's pages in headless Chromium, driven over the DevTools protocol: every page loads
// with no script error and no violation of its Content-Security-Policy; stored text that a
// browser would take for markup shows as text and runs nothing; a bench's state written and
// notified on the line's server reaches the open page (the time it took is printed), a bench
// that goes quiet greys out, and the live channel comes back after the server restarts. Pictures
// of every page go to $VELMAR_LINE_SCREENSHOTS (line-*.png), or beside the test.
#include "DevToolsBrowser.h"
#include "LineProcess.h"
#include "LineServerFixture.h"
#include "records/StationStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
const QString Database = QStringLiteral("line_browser");
constexpr int StaleSeconds = 4;
constexpr int Generous = 30000; // ms a live change may take to reach the page before the test fails

QString ShotsFolder() {
    const QByteArray told = qgetenv("VELMAR_LINE_SCREENSHOTS");
    return told.isEmpty() ? QStringLiteral(VELMAR_LINE_SHOTS) : QString::fromLocal8Bit(told);
}

QString Js(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) +
           QStringLiteral("[0]");
}

// The tile of station on the line's page, as a JavaScript expression.
QString TileOf(const QString& station) {
    return QStringLiteral("Array.from(document.querySelectorAll('article.tile')).find(t => "
                          "t.querySelector('h3').textContent === %1)")
        .arg(Js(station));
}

TStationStatus Status(const QString& station, const TRun& run, int passed) {
    TStationStatus status;
    status.station = station;
    status.stationVersion = QStringLiteral("1.0.0");
    status.model = run.model;
    status.serialNumber = run.serialNumber;
    status.runId = run.id;
    status.stepsTotal = static_cast<int>(run.steps.size());
    status.stepsPassed = passed;
    status.linkState = QStringLiteral("up");
    status.verdict = QStringLiteral("INCOMPLETE");
    return status;
}

class LineBrowser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!PostgresServer::Available() || !LineServerUp || TDevToolsBrowser::Program().isEmpty()) return;
        runs = new std::vector<TRun>(GeneratedLine(4, 25, 7));
        owner = new TRecordConnection();
        MakeLineDatabase(Database, *owner);
        StoreAll(owner->Db(), *runs);
        line = new TLineProcess();
        ASSERT_TRUE(
            line->Start({QStringLiteral("--server"), LineAddress(Database, QString::fromLatin1(ViewRole)),
                         QStringLiteral("--stale-seconds"), QString::number(StaleSeconds)}))
            << line->Error().toStdString();
        browser = new TDevToolsBrowser();
        QString error;
        ASSERT_TRUE(browser->Start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite() {
        delete browser;
        delete line;
        delete owner;
        delete runs;
        browser = nullptr;
    }
    void SetUp() override {
        if (!PostgresServer::Available())
            GTEST_SKIP() << "no PostgreSQL server programs in " << PostgresServer::BinDir;
        if (TDevToolsBrowser::Program().isEmpty()) GTEST_SKIP() << "no chromium";
        ASSERT_TRUE(LineServerUp) << LineServer->Error();
        ASSERT_TRUE(browser && line);
        browser->TakeProblems();
    }

    static void Tell(const TStationStatus& status) {
        QString error;
        ASSERT_TRUE(StoreStationStatus(owner->Db(), status, &error)) << error.toStdString();
    }

    // Opens path and expects it to load and show its answers with no problem at all.
    static void OpenCleanly(const QString& path) {
        ASSERT_TRUE(browser->Navigate(line->Url(path)))
            << path.toStdString() << ": " << browser->LastError().toStdString();
        ExpectNoProblem(path);
    }

    static void ExpectNoProblem(const QString& where) {
        const QStringList problems = browser->TakeProblems();
        EXPECT_TRUE(problems.isEmpty()) << where.toStdString() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }

    static void Shoot(const QString& name) {
        QFile file(ShotsFolder() + QStringLiteral("/line-%1.png").arg(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
        const QByteArray png = browser->Screenshot();
        EXPECT_TRUE(png.startsWith("\x89PNG")) << name.toStdString();
        file.write(png);
    }

    static std::vector<TRun>* runs;
    static TRecordConnection* owner;
    static TLineProcess* line;
    static TDevToolsBrowser* browser;
};
std::vector<TRun>* LineBrowser::runs = nullptr;
TRecordConnection* LineBrowser::owner = nullptr;
TLineProcess* LineBrowser::line = nullptr;
TDevToolsBrowser* LineBrowser::browser = nullptr;

TEST_F(LineBrowser, EveryPageLoadsWithNoScriptErrorOrPolicyViolation) {
    const TRun& latest = runs->back();
    const TRun& failed = *std::find_if(runs->begin(), runs->end(),
                                       [](const TRun& r) { return VerdictOf(r) == Verdict::Fail; });
    Tell(Status(QStringLiteral("bench-1:COM1"), latest, 7));
    TStationStatus saved = Status(QStringLiteral("bench-2:COM1"), runs->at(runs->size() - 2), 0);
    saved.stepsPassed = saved.stepsTotal;
    saved.verdict = QStringLiteral("PASS");
    saved.saved = true;
    Tell(saved);
    TStationStatus quiet = Status(QStringLiteral("bench-3:COM2"), runs->at(runs->size() - 3), 3);
    quiet.linkState = QStringLiteral("down");
    Tell(quiet);
    QSqlQuery(owner->Db())
        .exec(QStringLiteral("UPDATE station_status SET updated_utc = '%1' WHERE station = 'bench-3:COM2'")
                  .arg(QDateTime::currentDateTimeUtc().addSecs(-900).toString(Qt::ISODateWithMs)));

    OpenCleanly(QStringLiteral("/"));
    EXPECT_TRUE(browser->WaitUntil(TileOf(QStringLiteral("bench-1:COM1")) +
                                       QStringLiteral(".textContent.includes(") + Js(latest.serialNumber) +
                                       QLatin1Char(')'),
                                   5000));
    EXPECT_TRUE(browser->WaitUntil(
        TileOf(QStringLiteral("bench-3:COM2")) + QStringLiteral(".classList.contains('stale')"), 5000));
    EXPECT_EQ(
        browser->Evaluate(QStringLiteral("document.querySelectorAll('#today tbody tr').length")).toInt(), 5);
    Shoot(QStringLiteral("now"));

    OpenCleanly(QStringLiteral("/yield?from=%1").arg(QDate::currentDate().addDays(-3).toString(Qt::ISODate)));
    EXPECT_GT(
        browser->Evaluate(QStringLiteral("Chart.getChart('chart').data.datasets[0].data.length")).toInt(), 3);
    EXPECT_EQ(
        browser->Evaluate(QStringLiteral("document.querySelector('tr.total td').textContent")).toString(),
        QStringLiteral("Total"));
    Shoot(QStringLiteral("yield"));

    OpenCleanly(QStringLiteral("/failures"));
    EXPECT_EQ(browser
                  ->Evaluate(QStringLiteral("Array.from(document.querySelectorAll('section.model "
                                            "canvas')).filter(c => Chart.getChart(c)).length"))
                  .toInt(),
              4);
    Shoot(QStringLiteral("failures"));

    OpenCleanly(QStringLiteral("/health"));
    EXPECT_TRUE(browser->Evaluate(QStringLiteral("document.body.textContent.includes('frames not counted')"))
                    .toBool());
    Shoot(QStringLiteral("health"));

    OpenCleanly(QStringLiteral("/unit/") + QUrl::toPercentEncoding(failed.serialNumber));
    EXPECT_EQ(browser->Evaluate(QStringLiteral("document.title")).toString(),
              QStringLiteral("Unit %1 · Velmar line").arg(failed.serialNumber));
    Shoot(QStringLiteral("unit"));

    OpenCleanly(QStringLiteral("/run/") + QUrl::toPercentEncoding(failed.id));
    EXPECT_TRUE(
        browser->Evaluate(QStringLiteral("document.querySelector('.verdict').textContent")).toString() ==
        QStringLiteral("FAIL"));
    Shoot(QStringLiteral("run"));

    OpenCleanly(QStringLiteral("/unit?serial=") + QUrl::toPercentEncoding(failed.serialNumber));
    EXPECT_EQ(browser->Evaluate(QStringLiteral("location.pathname")).toString(),
              QStringLiteral("/unit/") + QUrl::toPercentEncoding(failed.serialNumber));
}

// A serial number, an operator and a step's detail that are markup: shown as text on the line's
// page, the unit's and the run's, with no element made of them and no script run.
TEST_F(LineBrowser, StoredMarkupShowsAsTextAndRunsNothing) {
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)>");
    TRun run = runs->front();
    run.id = QStringLiteral("run-<b>bold</b>");
    run.serialNumber = hostile;
    run.operatorName = QStringLiteral("<script>alert(2)</script>");
    run.steps.front().detail = QStringLiteral("<svg onload=alert(3)>");
    run.started = QDateTime::currentDateTime();
    QString error;
    ASSERT_EQ(StoreRun(owner->Db(), run, false, &error), StoreOutcome::Stored) << error.toStdString();
    Tell(Status(QStringLiteral("bench-<i>9</i>:COM1"), run, 1));

    const std::vector<std::pair<QString, QString>> pages = {
        {QStringLiteral("/"), hostile},
        {QStringLiteral("/unit/") + QUrl::toPercentEncoding(hostile), hostile},
        {QStringLiteral("/run/") + QUrl::toPercentEncoding(run.id), run.operatorName},
    };
    for (const auto& [path, shown] : pages) {
        OpenCleanly(path);
        EXPECT_TRUE(
            browser->WaitUntil(QStringLiteral("document.body.textContent.includes(%1)").arg(Js(shown)), 5000))
            << path.toStdString();
        EXPECT_EQ(
            browser
                ->Evaluate(QStringLiteral(
                    "document.querySelectorAll('main img, main script, main svg, main b, main i').length"))
                .toInt(),
            0)
            << path.toStdString();
    }
    EXPECT_TRUE(
        browser->Evaluate(QStringLiteral("document.body.textContent.includes('<svg onload=alert(3)>')"))
            .toBool());
    EXPECT_EQ(browser->Dialogs(), 0);
    ExpectNoProblem(QStringLiteral("(all along)"));
    QSqlQuery(owner->Db())
        .exec(QStringLiteral("DELETE FROM station_status WHERE station = 'bench-<i>9</i>:COM1'"));
}

// The time from a station's UPDATE and NOTIFY to the changed tile in the open page, printed; then
// the bench says nothing more and greys out.
TEST_F(LineBrowser, ABenchsStateReachesTheOpenPageAndGreysOutWhenQuiet) {
    const QString station = QStringLiteral("bench-live:COM1");
    Tell(Status(station, runs->back(), 1));
    OpenCleanly(QStringLiteral("/"));
    ASSERT_TRUE(browser->WaitUntil(TileOf(station), 10000));
    for (int step = 2; step <= 4; ++step) {
        TStationStatus status = Status(station, runs->back(), step);
        status.serialNumber = QStringLiteral("LIVE-%1").arg(step);
        const int waiting = browser->EvaluateLater(
            TDevToolsBrowser::Until(TileOf(station) + QStringLiteral(".textContent.includes(") +
                                        Js(status.serialNumber) + QLatin1Char(')'),
                                    Generous));
        browser->Await(-1, 100); // the page has the promise before the change is made
        QElapsedTimer taken;
        taken.start();
        Tell(status);
        EXPECT_TRUE(browser->AwaitValue(waiting, Generous + 10000).toBool())
            << status.serialNumber.toStdString();
        std::printf("velmar-line: a bench's UPDATE and NOTIFY reached the open page in %lld ms\n",
                    static_cast<long long>(taken.elapsed()));
    }
    QElapsedTimer quiet;
    quiet.start();
    EXPECT_TRUE(browser->WaitUntil(TileOf(station) + QStringLiteral(".classList.contains('stale') && ") +
                                       TileOf(station) +
                                       QStringLiteral(".textContent.includes('not heard since')"),
                                   Generous));
    std::printf("velmar-line: the quiet bench greyed out %lld ms after its last word (stale after %d s)\n",
                static_cast<long long>(quiet.elapsed()), StaleSeconds);
    ExpectNoProblem(QStringLiteral("(all along)"));
}

// The server restarted under the view: its LISTEN connection is opened again and the next
// notification reaches the page.
TEST_F(LineBrowser, TheLiveChannelComesBackAfterTheServerRestarts) {
    const QString station = QStringLiteral("bench-restart:COM1");
    Tell(Status(station, runs->back(), 1));
    OpenCleanly(QStringLiteral("/"));
    const QJsonObject before = line->Get("/api/now").Json().value("live").toObject();
    ASSERT_TRUE(before.value("listening").toBool());
    owner->Close();
    ASSERT_TRUE(LineServer->Stop());
    ASSERT_TRUE(LineServer->Start()) << LineServer->Error();
    QElapsedTimer restarted;
    restarted.start();
    ASSERT_EQ(OpenServer(*owner, LineAddress(Database), ServerUse::Owner), QString());
    QJsonObject live;
    while (restarted.elapsed() < 60000) {
        live = line->Get("/api/now").Json().value("live").toObject();
        if (live.value("reconnects").toInt() > before.value("reconnects").toInt() &&
            live.value("listening").toBool())
            break;
        QThread::msleep(100);
    }
    ASSERT_GT(live.value("reconnects").toInt(), before.value("reconnects").toInt());
    std::printf("velmar-line: listening again %lld ms after the server came back\n",
                static_cast<long long>(restarted.elapsed()));

    TStationStatus status = Status(station, runs->back(), 5);
    status.serialNumber = QStringLiteral("AFTER-RESTART");
    QElapsedTimer taken;
    taken.start();
    Tell(status);
    EXPECT_TRUE(browser->WaitUntil(TileOf(station) + QStringLiteral(".textContent.includes('AFTER-RESTART')"),
                                   Generous));
    std::printf(
        "velmar-line: after the restart a bench's UPDATE and NOTIFY reached the open page in %lld ms\n",
        static_cast<long long>(taken.elapsed()));
    const int heard = live.value("notifications").toInt();
    QElapsedTimer waited;
    waited.start();
    while (line->Get("/api/now").Json().value("live").toObject().value("notifications").toInt() <= heard &&
           waited.elapsed() < 10000)
        QThread::msleep(50);
    EXPECT_GT(line->Get("/api/now").Json().value("live").toObject().value("notifications").toInt(), heard);
}
} // namespace
