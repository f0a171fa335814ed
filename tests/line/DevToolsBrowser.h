/*
 * Starts a headless browser process, reads the WebSocket address it prints, opens one page and
 * drives it with JSON commands. Each command takes the next id from a shared counter, and the
 * caller runs the Qt event loop until Received has filed the reply under that id or a deadline
 * passes. Received also turns the browser's events into the load flag, the dialog count and the
 * list of problems. Start must succeed before any page command, because it stores the session id
 * these carry. Waiting needs a QCoreApplication, and everything runs on the calling thread without
 * locks.
 */
#pragma once
// Headless Chromium of the test's own (its own profile folder, a free debugging port) driven
// through the DevTools protocol over a QWebSocket: navigate, evaluate, take screenshots, and
// every script error, console error, CSP violation and dialog the pages cause, kept in order.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

#include <vector>

class TDevToolsBrowser {
  public:
    // Empty when no such program is on the PATH, so a test can ask this before it calls Start.
    static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    // On failure the reason goes to *error, which must not be null. The order is fixed: process,
    // address, socket, page session, then the event domains.
    bool Start(QString* error) {
        if (!profile.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 leaves the choice of port to the browser, which is why the address has to be read
        // from its output below.
        process.start(Program(),
                      {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                       QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-port=0"),
                       QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--no-first-run"),
                       QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-extensions"),
                       QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-sync"),
                       QStringLiteral("--disable-component-update"), QStringLiteral("--mute-audio"),
                       QStringLiteral("--window-size=1280,1000"), QStringLiteral("--lang=en-GB"),
                       QStringLiteral("about:blank")});
        if (!process.waitForStarted(20000)) {
            *error = QStringLiteral("chromium did not start: ") + process.errorString();
            return false;
        }
        // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID" on its standard error.
        const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
        QString said;
        QString browserUrl;
        QDeadlineTimer deadline(60000);
        // Stops early when the process dies, so a browser that exits at once does not cost the
        // whole minute; what it said then goes into the error.
        while (browserUrl.isEmpty() && !deadline.hasExpired() && process.state() == QProcess::Running) {
            // This waits on standard output, the current read channel, but standard error is
            // gathered in the meantime. The 200 ms slices let the loop look at the text, the
            // deadline and the process state again.
            process.waitForReadyRead(200);
            said += QString::fromLocal8Bit(process.readAllStandardError());
            const auto match = listening.match(said);
            if (match.hasMatch()) browserUrl = match.captured(1);
        }
        if (browserUrl.isEmpty()) {
            *error = QStringLiteral("chromium told no DevTools address: ") + said.right(2000);
            return false;
        }
        if (!Connect(browserUrl, error)) return false;
        // A page of its own, attached in flat mode: its commands carry the session's id.
        const QJsonObject target = Call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}});
        const QJsonObject attached = Call(QStringLiteral("Target.attachToTarget"),
                                          {{"targetId", target.value("targetId")}, {"flatten", true}});
        // A failure of either call above shows here as a missing sessionId, so one check covers
        // both.
        session = attached.value("sessionId").toString();
        if (session.isEmpty()) {
            *error = QStringLiteral("no page to drive: ") + lastError;
            return false;
        }
        // Events are sent once their domain is enabled: Page gives the load event and dialogs,
        // Runtime the exceptions and console calls, Log the failed loads. Without one of these,
        // Received would stay silent about its share.
        for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable"})
            PageCall(QString::fromLatin1(domain));
        // A violation of the pages' Content-Security-Policy is told on the console too.
        PageCall(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                 {{"source", "document.addEventListener('securitypolicyviolation', e => console.error("
                             "'CSP violation: ' + e.violatedDirective + ' ' + e.blockedURI));"}});
        return true;
    }

    ~TDevToolsBrowser() {
        // The socket is dropped without a closing handshake, then the browser gets ten seconds to
        // end by itself before it is killed. It has to be gone before the members are destroyed,
        // since it writes into the profile folder.
        socket.abort();
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // A command of the browser, or (PageCall) of the page; its result, empty with lastError set
    // when it failed or got no answer within timeoutMs.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, int timeoutMs = 30000,
                     const QString& sessionId = QString()) {
        // Ids are never reused, so an answer that comes after its caller gave up stays in replies
        // under its own id and cannot be taken for another command's.
        const int id = ++lastId;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!sessionId.isEmpty()) message.insert("sessionId", sessionId);
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        // Running the event loop is what lets the socket deliver messages to Received; a plain
        // sleep would never see the answer. Other events are handled in here too, so problems,
        // dialogs and loaded may change during any call.
        QDeadlineTimer deadline(timeoutMs);
        while (!replies.contains(id) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // take gives an empty object when the id is absent, which is how a timeout is told from an
        // answer. lastError is not cleared by a success, so it may belong to an earlier command.
        const QJsonObject reply = replies.take(id);
        if (reply.isEmpty()) lastError = method + QStringLiteral(": no answer");
        if (reply.contains("error"))
            lastError =
                method + QStringLiteral(": ") + reply.value("error").toObject().value("message").toString();
        // Some commands succeed with an empty result, so an empty object alone does not prove a
        // failure.
        return reply.value("result").toObject();
    }
    QJsonObject PageCall(const QString& method, const QJsonObject& params = {}, int timeoutMs = 30000) {
        return Call(method, params, timeoutMs, session);
    }

    // A command sent now and its answer waited for later (Await), the test acting in between.
    int Send(const QString& method, const QJsonObject& params) {
        const int id = ++lastId;
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"id", id}, {"method", method}, {"params", params}, {"sessionId", session}})
                .toJson(QJsonDocument::Compact)));
        return id;
    }
    // The id must come from Send or EvaluateLater. The answer is removed when taken, so a second
    // Await of the same id waits out its timeout and returns an empty object. Unlike Call, this
    // leaves lastError as it was.
    QJsonObject Await(int id, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!replies.contains(id) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return replies.take(id).value("result").toObject();
    }
    // Runtime.evaluate of a promise, sent now; AwaitValue gives what it came to.
    int EvaluateLater(const QString& expression) {
        return Send(QStringLiteral("Runtime.evaluate"),
                    {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
    }
    // Undefined when no answer came in time, which toBool reads as false.
    QJsonValue AwaitValue(int id, int timeoutMs) {
        return Await(id, timeoutMs).value("result").toObject().value("value");
    }

    // A promise that comes to true as soon as predicate (an expression) holds in the page, checked at
    // every change of the page and every 50 ms, or to false after ms.
    static QString Until(const QString& predicate, int ms) {
        // A predicate that throws counts as not yet true, so it may look into elements that do not
        // exist yet. finish removes the observer and both timers, so the promise settles once and
        // nothing keeps running in the page. The texts are filled in one after the other, so
        // predicate must not hold a place marker such as %1 itself.
        return QStringLiteral("new Promise(done => { const check = () => { try { return !!(%1); } catch (e) "
                              "{ return false; } };"
                              " if (check()) { done(true); return; } const watch = new MutationObserver(() "
                              "=> { if (check()) finish(true); });"
                              " const timer = setInterval(() => { if (check()) finish(true); }, 50);"
                              " const stop = setTimeout(() => finish(false), %2);"
                              " function finish(v) { watch.disconnect(); clearInterval(timer); "
                              "clearTimeout(stop); done(v); }"
                              " watch.observe(document.documentElement, {subtree: true, childList: true, "
                              "characterData: true, attributes: true}); })")
            .arg(predicate)
            .arg(ms);
    }
    bool WaitUntil(const QString& predicate, int ms) {
        // The protocol waits ten seconds longer than the page does, so the page's own false
        // arrives first: with ms 25000 the call allows 35000, where the default 30000 would leave
        // little room.
        return Evaluate(Until(predicate, ms), ms + 10000).toBool();
    }

    // Opens url and waits for its load event and for its scripts' fetches to settle.
    bool Navigate(const QString& url) {
        // Cleared before the command is sent, because the load event may already be handled while
        // PageCall waits for its answer; clearing it afterwards could lose that event.
        loaded = false;
        PageCall(QStringLiteral("Page.navigate"), {{"url", url}});
        QDeadlineTimer deadline(30000);
        while (!loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The ready mark is looked for once the load event has come; without that event the result
        // is false at once.
        return loaded && Settled();
    }

    // The value of expression in the page (a promise's, awaited).
    QJsonValue Evaluate(const QString& expression, int timeoutMs = 30000) {
        const QJsonObject result = PageCall(
            QStringLiteral("Runtime.evaluate"),
            {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, timeoutMs);
        // A script that throws still gets a successful protocol reply, with the exception inside
        // its result, so Call does not notice it and the text is put into lastError here.
        if (result.contains("exceptionDetails"))
            lastError = result.value("exceptionDetails").toObject().value("text").toString() +
                        QLatin1Char(' ') +
                        result.value("exceptionDetails")
                            .toObject()
                            .value("exception")
                            .toObject()
                            .value("description")
                            .toString();
        return result.value("result").toObject().value("value");
    }

    QByteArray Screenshot() {
        // The picture comes as base64 text of a PNG. If the command fails, data is missing and the
        // returned bytes are empty.
        const QJsonObject shot = PageCall(QStringLiteral("Page.captureScreenshot"),
                                          {{"format", "png"}, {"captureBeyondViewport", true}});
        return QByteArray::fromBase64(shot.value("data").toString().toLatin1());
    }

    // What went wrong in the pages since the last call: script errors, console errors (CSP
    // violations among them), failed loads and dialogs, one line each.
    QStringList TakeProblems() {
        QStringList taken = problems;
        problems.clear();
        return taken;
    }
    // Counts over the whole life of the object; TakeProblems does not reset it.
    int Dialogs() const { return dialogs; }
    QString LastError() const { return lastError; }

  private:
    bool Connect(const QString& url, QString* error) {
        // Connected before the socket opens, so no message can arrive without a receiver.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { Received(text); });
        socket.open(QUrl(url));
        QDeadlineTimer deadline(20000);
        while (socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (socket.state() == QAbstractSocket::ConnectedState) return true;
        *error = QStringLiteral("no DevTools connection to %1: %2").arg(url, socket.errorString());
        return false;
    }

    // The page has put its answers in (or said why it could not): common.js marks the page ready.
    bool Settled() {
        // The page gives up after 20 seconds, inside the 30 seconds Evaluate allows, so a page
        // that never gets ready answers false instead of leaving the command without an answer.
        return Evaluate(
                   QStringLiteral(
                       "new Promise(done => { const until = Date.now() + 20000; const tick = () => {"
                       " if (document.documentElement.dataset.ready) done(true);"
                       " else if (Date.now() > until) done(false); else setTimeout(tick, 25); }; tick(); })"))
            .toBool();
    }

    void Received(const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // Replies carry the id of their command, events carry none and have a method instead.
        // Replies are only filed here; the waiting loops pick them up.
        if (message.contains("id")) {
            replies.insert(message.value("id").toInt(), message);
            return;
        }
        const QString method = message.value("method").toString();
        const QJsonObject params = message.value("params").toObject();
        if (method == QLatin1String("Page.loadEventFired")) loaded = true;
        if (method == QLatin1String("Runtime.exceptionThrown")) {
            const QJsonObject details = params.value("exceptionDetails").toObject();
            problems << QStringLiteral("script error: ") + details.value("text").toString() +
                            QLatin1Char(' ') +
                            details.value("exception").toObject().value("description").toString();
        }
        if (method == QLatin1String("Runtime.consoleAPICalled") &&
            params.value("type").toString() == QLatin1String("error")) {
            // The arguments are joined as a console shows them: console.error('count', 3) becomes
            // "console error: count 3". An argument sent without a plain value, such as an object,
            // leaves an empty word.
            QStringList words;
            for (const QJsonValue& arg : params.value("args").toArray())
                words << arg.toObject().value("value").toVariant().toString();
            problems << QStringLiteral("console error: ") + words.join(QLatin1Char(' '));
        }
        if (method == QLatin1String("Log.entryAdded")) {
            const QJsonObject entry = params.value("entry").toObject();
            if (entry.value("level").toString() == QLatin1String("error"))
                problems << QStringLiteral("%1 error: %2 (%3)")
                                .arg(entry.value("source").toString(), entry.value("text").toString(),
                                     entry.value("url").toString());
        }
        if (method == QLatin1String("Page.javascriptDialogOpening")) {
            // An open dialog blocks the page's scripts, so it is dismissed at once; otherwise an
            // evaluation under way would hang until its timeout. The command is sent without
            // waiting, since this code already runs inside another call's event loop.
            ++dialogs;
            problems << QStringLiteral("dialog: ") + params.value("message").toString();
            const int id = ++lastId;
            socket.sendTextMessage(
                QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id},
                                                            {"sessionId", session},
                                                            {"method", "Page.handleJavaScriptDialog"},
                                                            {"params", QJsonObject{{"accept", false}}}})
                                      .toJson(QJsonDocument::Compact)));
        }
    }

    // Declared first and so destroyed last, after process and socket, which removes the folder
    // when nothing uses it any more.
    QTemporaryDir profile{QStringLiteral("/tmp/velmar-chromium-XXXXXX")};
    QProcess process;
    QWebSocket socket;
    // Empty until Start has attached to the page; a command with an empty session goes to the
    // browser itself.
    QString session;
    int lastId = 0;
    QMap<int, QJsonObject> replies;
    QStringList problems;
    int dialogs = 0;
    bool loaded = false;
    QString lastError;
};
