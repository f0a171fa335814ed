// velmar-line's command line and settings file, and the rules of its HTTP server over a bench's
// file: GET only (405 otherwise, with Allow), 404 for what is not the view's, the security
// headers on every answer, JSON as application/json, questions that do not read refused with
// 400, pages without inline scripts, and Chart.js served as the system's file.
#include "LineProcess.h"
#include "LineServerFixture.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace {
constexpr const char* Csp = "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                            "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

// A bench's file with a day of generated runs.
class BenchFile {
  public:
    BenchFile() {
        TRecordConnection db;
        QString error;
        EXPECT_TRUE(db.OpenBenchFile(Path(), &error)) << error.toStdString();
        StoreAll(db.Db(), GeneratedLine(2, 8));
    }
    QString Path() const { return dir.filePath(QStringLiteral("bench.sqlite")); }
    QString Write(const QString& name, const QByteArray& text) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

  private:
    QTemporaryDir dir;
};

TEST(LineProgram, VersionAndHelp) {
    const TLineRun version = RunLine({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("velmar-line %1\n").arg(QLatin1String(VELMAR_VERSION)));
    const TLineRun help = RunLine({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--server", "--db", "--config", "--listen", "--stale-seconds"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

// Each refused with one line on stderr and exit status 2, a password never repeated.
TEST(LineProgram, RefusedCalls) {
    const BenchFile bench;
    const QString db = bench.Path();
    const QString notDatabase = bench.Write(QStringLiteral("notes.sqlite"), QByteArray(4096, 'x'));
    const QString withPassword = bench.Write(QStringLiteral("password.ini"),
                                             "[line]\nserver=host=/tmp dbname=velmar password=hunter2\n");
    const QString empty = bench.Write(QStringLiteral("empty.ini"), "");
    struct Case {
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--config", empty, "--server", "host=/tmp dbname=velmar password=hunter2"}, "password"},
        {{"--config", empty, "--server", "postgresql://line:hunter2@db.line.example/velmar"}, "key=value"},
        {{"--config", withPassword}, "password"},
        {{"--config", empty}, "no records to show"},
        {{"--config", empty, "--db", "/no/such/file.sqlite"}, "no such records database"},
        {{"--config", empty, "--db", notDatabase}, "not a records database"},
        {{"--config", empty, "--db", db, "--server", "host=/tmp dbname=velmar"}, "not both"},
        {{"--config", empty, "--db", db, "--listen", "127.0.0.1"}, "no address to listen on"},
        {{"--config", empty, "--db", db, "--listen", "127.0.0.1:70000"}, "no address to listen on"},
        {{"--config", empty, "--db", db, "--stale-seconds", "soon"}, "stale seconds"},
        {{"--config", empty, "--db", db, "--chart-js", "/no/such/chart.js"}, "libjs-chart.js"},
        {{"--config", "/no/such/velmar-line.ini"}, "no such settings file"},
        {{"--config", empty, "--db", db, "--frobnicate"}, "frobnicate"},
        {{"--config", empty, "--db", db, "extra"}, "unexpected"},
    };
    for (const Case& c : cases) {
        const TLineRun run = RunLine(c.args);
        const std::string call = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.status, 2) << call;
        EXPECT_TRUE(run.out.isEmpty()) << call;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("velmar-line: ")))
            << call << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << call << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << call << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("hunter2"))) << call;
    }
}

TEST(LineProgram, SettingsFileAndCommandLineOverIt) {
    const BenchFile bench;
    const QString config =
        bench.Write(QStringLiteral("line.ini"),
                    "[line]\ndb=" + bench.Path().toUtf8() + "\nstale_seconds=7\nlisten=127.0.0.1:1\n");
    TLineProcess line; // its --listen 127.0.0.1:0 wins over the file's
    ASSERT_TRUE(line.Start({QStringLiteral("--config"), config})) << line.Error().toStdString();
    const QJsonObject live = line.Get("/api/now").Json().value("live").toObject();
    EXPECT_EQ(live.value("stale_seconds").toInt(), 7);
    EXPECT_EQ(live.value("kind").toString(), QStringLiteral("file"));
    EXPECT_EQ(live.value("records").toString(), bench.Path());

    TLineProcess told;
    ASSERT_TRUE(told.Start(
        {QStringLiteral("--config"), config, QStringLiteral("--stale-seconds"), QStringLiteral("3")}));
    EXPECT_EQ(told.Get("/api/now").Json().value("live").toObject().value("stale_seconds").toInt(), 3);
}

TEST(LineProgram, PortInUseIsRefused) {
    const BenchFile bench;
    TLineProcess first;
    ASSERT_TRUE(first.Start({QStringLiteral("--db"), bench.Path()})) << first.Error().toStdString();
    const QString empty = bench.Write(QStringLiteral("empty.ini"), "");
    const TLineRun second =
        RunLine({QStringLiteral("--config"), empty, QStringLiteral("--db"), bench.Path(),
                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(first.Port())});
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(
        second.err.contains(QStringLiteral("cannot listen on http://127.0.0.1:%1/").arg(first.Port())))
        << second.err.toStdString();
}

class LineHttp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        bench = new BenchFile();
        line = new TLineProcess();
        ASSERT_TRUE(line->Start({QStringLiteral("--db"), bench->Path()})) << line->Error().toStdString();
        QString error;
        TRecordConnection db;
        ASSERT_TRUE(db.OpenBenchFile(bench->Path(), &error, BenchFileUse::Reading));
        const auto runs = ListRuns(db.Db(), {}, &error);
        ASSERT_TRUE(runs && !runs->empty());
        runId = runs->front().runId;
        serial = runs->front().serialNumber;
    }
    static void TearDownTestSuite() {
        delete line;
        delete bench;
    }
    static void ExpectSafe(const THttpAnswer& answer, const QByteArray& path) {
        EXPECT_EQ(answer.headers.value("content-security-policy"), QByteArray(Csp)) << path.constData();
        EXPECT_EQ(answer.headers.value("x-content-type-options"), "nosniff") << path.constData();
    }
    static BenchFile* bench;
    static TLineProcess* line;
    static QString runId;
    static QString serial;
};
BenchFile* LineHttp::bench = nullptr;
TLineProcess* LineHttp::line = nullptr;
QString LineHttp::runId;
QString LineHttp::serial;

TEST_F(LineHttp, PagesAndAnswersWithTheirTypesAndHeaders) {
    const QByteArray unit = "/unit/" + QUrl::toPercentEncoding(serial);
    const QByteArray run = "/run/" + QUrl::toPercentEncoding(runId);
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"/", "text/html; charset=utf-8"},
        {"/yield", "text/html; charset=utf-8"},
        {"/yield?from=2020-01-01&model=larch", "text/html; charset=utf-8"},
        {"/failures", "text/html; charset=utf-8"},
        {"/health", "text/html; charset=utf-8"},
        {"/unit", "text/html; charset=utf-8"},
        {unit, "text/html; charset=utf-8"},
        {run, "text/html; charset=utf-8"},
        {"/static/line.css", "text/css; charset=utf-8"},
        {"/static/common.js", "text/javascript; charset=utf-8"},
        {"/static/chart.js", "text/javascript; charset=utf-8"},
        {"/static/icon.svg", "image/svg+xml"},
        {"/api/now", "application/json"},
        {"/api/yield", "application/json"},
        {"/api/failures?model=Birch", "application/json"},
        {"/api/health", "application/json"},
        {"/api" + unit, "application/json"},
        {"/api" + run, "application/json"},
    };
    for (const auto& [path, type] : cases) {
        const THttpAnswer answer = line->Get(path);
        EXPECT_EQ(answer.status, 200) << path.constData() << ": " << answer.body.left(300).constData();
        EXPECT_EQ(answer.headers.value("content-type"), type) << path.constData();
        ExpectSafe(answer, path);
        if (type == "application/json") {
            EXPECT_TRUE(QJsonDocument::fromJson(answer.body).isObject()) << path.constData();
        }
    }
    QFile chart(QStringLiteral(VELMAR_CHART_JS));
    ASSERT_TRUE(chart.open(QIODevice::ReadOnly));
    EXPECT_EQ(line->Get("/static/chart.js").body, chart.readAll());
}

// Any method but GET on the view's addresses is 405; what is not the view's is 404; nothing is
// written (the run is still there, as it was).
TEST_F(LineHttp, OnlyGetAndOnlyTheViewsAddresses) {
    const QByteArray before = line->Get("/api/run/" + QUrl::toPercentEncoding(runId)).body;
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"})
        for (const QByteArray& path :
             QList<QByteArray>{"/", "/api/now", "/api/yield", "/api/run/" + QUrl::toPercentEncoding(runId),
                               "/unit/" + QUrl::toPercentEncoding(serial), "/static/line.css"}) {
            const THttpAnswer answer = HttpRequest(line->Port(), method, path);
            EXPECT_EQ(answer.status, 405) << method.constData() << ' ' << path.constData();
            EXPECT_EQ(answer.headers.value("allow"), "GET") << method.constData() << ' ' << path.constData();
            ExpectSafe(answer, path);
        }
    for (const QByteArray path :
         {"/nothing", "/api", "/api/", "/api/runs", "/static/nothing.js", "/static/index.html",
          "/static/../main.cpp", "/static", "/index.html", "/unit/"}) {
        const THttpAnswer answer = line->Get(path);
        EXPECT_EQ(answer.status, 404) << path.constData();
        ExpectSafe(answer, path);
    }
    EXPECT_EQ(line->Get("/api/run/no-such-run").status, 404);
    EXPECT_EQ(line->Get("/api/unit/NO-SUCH-UNIT").status, 404);
    EXPECT_EQ(line->Get("/api/run/" + QUrl::toPercentEncoding(runId)).body, before);
}

TEST_F(LineHttp, QuestionsThatDoNotReadAreRefused) {
    for (const QByteArray path :
         {"/api/yield?from=yesterday", "/api/yield?to=2026-02-30", "/api/yield?from=2026-12-05&to=2026-12-01",
          "/api/yield?model=Oak", "/api/yield?verdict=PASS", "/api/failures?station=bench-1:COM1",
          "/api/health?model=Larch"}) {
        const THttpAnswer answer = line->Get(path);
        EXPECT_EQ(answer.status, 400) << path.constData();
        EXPECT_EQ(answer.headers.value("content-type"), "application/json") << path.constData();
        EXPECT_FALSE(answer.Json().value("error").toString().isEmpty()) << path.constData();
    }
    EXPECT_EQ(line->Get("/api/yield?model=lArCh").Json().value("period").toObject().value("model").toString(),
              QStringLiteral("Larch"));
}

// No script in a page itself, no inline handler, no style attribute: the policy forbids them.
TEST_F(LineHttp, PagesHoldNoInlineScriptOrStyle) {
    const QRegularExpression script(QStringLiteral("<script(?![^>]*\\ssrc=)[^>]*>"),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression handler(QStringLiteral("<[^>]*\\s(on\\w+|style)\\s*="),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray path : {"/", "/yield", "/failures", "/health", "/unit", "/run/x"}) {
        const QString page = QString::fromUtf8(line->Get(path).body);
        EXPECT_FALSE(script.match(page).hasMatch()) << path.constData();
        EXPECT_FALSE(handler.match(page).hasMatch()) << path.constData();
        EXPECT_FALSE(page.contains(QLatin1String("http://")) || page.contains(QLatin1String("https://")))
            << path.constData();
    }
}
// The live channel at /live sends the state at once to a client that names no origin or the
// view's own; a page of another site may not listen, nor may any other address be a channel.
TEST_F(LineHttp, TheLiveChannelIsTheViewsOwn) {
    const auto firstMessage = [](const QString& url, const QString& origin) {
        QWebSocket socket(origin);
        QString message;
        bool closed = false;
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [&](const QString& text) { message = text; });
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
        socket.open(QUrl(url));
        QDeadlineTimer deadline(10000);
        while (message.isEmpty() && !closed && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return message;
    };
    const QString live = QStringLiteral("ws://127.0.0.1:%1/live").arg(line->Port());
    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(line->Port());
    for (const QString& origin : {QString(), own}) {
        const QJsonObject state = QJsonDocument::fromJson(firstMessage(live, origin).toUtf8()).object();
        EXPECT_TRUE(state.value("benches").isArray()) << origin.toStdString();
        EXPECT_EQ(state.value("today").toString(), QDate::currentDate().toString(Qt::ISODate));
    }
    EXPECT_EQ(firstMessage(live, QStringLiteral("http://elsewhere.example")), QString());
    EXPECT_EQ(firstMessage(QStringLiteral("ws://127.0.0.1:%1/api/now").arg(line->Port()), own), QString());
    EXPECT_EQ(line->Get("/live").status, 426);
}
} // namespace
