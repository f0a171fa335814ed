/*
 * Ties each address to a page, a static file or a JSON answer, and sets the headers they share.
 * Handlers that return a response get those headers in afterRequest; the two that write to a
 * responder call Secure themselves. An address or method that no route takes ends in the missing
 * handler, where Known decides between 405 and 404. The handlers hold the view by reference and
 * run long after AddLineRoutes has returned, so the view must outlive the server.
 */
#include "line/HttpRoutes.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
using Status = QHttpServerResponse::StatusCode;
using Method = QHttpServerRequest::Method;

// X-Frame-Options says the same as frame-ancestors 'none' in the policy, for browsers that know
// only the older header.
void Secure(QHttpServerResponse& response) {
    response.setHeader(QByteArrayLiteral("Content-Security-Policy"), QByteArray(ContentSecurityPolicy));
    response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    response.setHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    response.setHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
}

// Errors take this way too: the status comes from the answer, so a 400 or 503 also has a JSON
// body. With no-store the browser asks again each time instead of showing records it kept.
QHttpServerResponse Json(const TAnswer& answer) {
    QHttpServerResponse response(QByteArrayLiteral("application/json"),
                                 QJsonDocument(answer.body).toJson(QJsonDocument::Compact),
                                 static_cast<Status>(answer.status));
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

QHttpServerResponse Text(const QByteArray& text, Status status) {
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), text + '\n', status);
}

// An empty optional, from a page or a static name, becomes a plain 404.
QHttpServerResponse File(const std::optional<TWebFile>& file) {
    if (!file) return Text(QByteArrayLiteral("Not found"), Status::NotFound);
    return QHttpServerResponse(file->type, file->data);
}

// The addresses that are the view's, whatever the method: the others are 404, these 405 but
// for GET.
bool Known(const QString& path) {
    // Has to be kept in step with the routes below: an address added there but not here would
    // answer a POST with 404 instead of 405. The empty first choice stands for "/" itself. POST
    // /api/unit/12 matches and gets 405; /api/other does not and gets 404. Being static, the
    // pattern is built once.
    static const QRegularExpression known(
        QStringLiteral("^/(|live|yield|failures|health|unit|unit/.+|run/.+|static/[^/]+|api/"
                       "(now|yield|failures|health)|api/(unit|run)/.+)$"));
    return known.match(path).hasMatch();
}

// Asked anew for each request, so that the default period can move on with the date while the
// server runs.
QDate Today(const TLineView& view) {
    return view.now().today;
}
} // namespace

// The converter is set first because a route with <arg> takes its pattern from it when it is
// added.
void AddLineRoutes(QHttpServer& server, const TLineView& view) {
    // A serial number or run id may hold any character, a '/' too (encoded as %2F).
    server.router()->addConverter(QMetaType::fromType<QString>(), QStringLiteral(".+"));
    // The file name is copied into the handler, since the local string is gone by the time a
    // request comes.
    const auto page = [&server, &view](const char* path, const char* file) {
        const QString name = QString::fromLatin1(file);
        server.route(QString::fromLatin1(path), Method::Get,
                     [&view, name] { return File(view.files.Page(name)); });
    };
    page("/", "index.html");
    page("/yield", "yield.html");
    page("/failures", "failures.html");
    page("/health", "health.html");
    page("/unit", "unit.html");
    // The serial is matched but not used: each unit gets the same page, and the unit's data has
    // its own address, /api/unit/.
    server.route(QStringLiteral("/unit/<arg>"), Method::Get,
                 [&view](const QString&) { return File(view.files.Page(QStringLiteral("unit.html"))); });
    server.route(QStringLiteral("/run/<arg>"), Method::Get,
                 [&view](const QString&) { return File(view.files.Page(QStringLiteral("run.html"))); });
    server.route(QStringLiteral("/static/<arg>"), Method::Get,
                 [&view](const QString& name) { return File(view.files.Static(name)); });

    // This answer takes the whole live context, where those over a period need only today's date
    // from it.
    server.route(QStringLiteral("/api/now"), Method::Get,
                 [&view] { return Json(NowAnswer(view.source, view.now())); });
    server.route(QStringLiteral("/api/yield"), Method::Get, [&view](const QHttpServerRequest& request) {
        return Json(YieldAnswer(view.source, request.query(), Today(view)));
    });
    server.route(QStringLiteral("/api/failures"), Method::Get, [&view](const QHttpServerRequest& request) {
        return Json(FailuresAnswer(view.source, request.query(), Today(view)));
    });
    server.route(QStringLiteral("/api/health"), Method::Get, [&view](const QHttpServerRequest& request) {
        return Json(HealthAnswer(view.source, request.query(), Today(view)));
    });
    // The query is not read here: the serial number or run id in the path is the whole question.
    server.route(QStringLiteral("/api/unit/<arg>"), Method::Get,
                 [&view](const QString& serial) { return Json(UnitAnswer(view.source, serial)); });
    server.route(QStringLiteral("/api/run/<arg>"), Method::Get,
                 [&view](const QString& id) { return Json(RunAnswer(view.source, id)); });

    // The live channel: this rule only lets the WebSocket handshake through (Qt's server hands an
    // upgrade request to its WebSocket server once a rule has taken it, and the rule writes
    // nothing then); a plain GET here is told what the address is for.
    server.route(QStringLiteral("/live"), Method::Get,
                 [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     // The value is compared in any case, as clients may write "WebSocket". A
                     // request without the header gives an empty value and goes on to the
                     // explanation below.
                     if (request.value(QByteArrayLiteral("upgrade"))
                             .compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0)
                         return;
                     QHttpServerResponse answer =
                         Text(QByteArrayLiteral("The live channel: a WebSocket"), Status::UpgradeRequired);
                     // HTTP wants a 426 to name the protocol to change to in this header.
                     answer.setHeader(QByteArrayLiteral("Upgrade"), QByteArrayLiteral("websocket"));
                     Secure(answer);
                     answer.write(std::move(responder));
                 });

    // Has the routes' returned responses pass through Secure, so a new route of that kind needs no
    // call of its own.
    server.afterRequest([](QHttpServerResponse&& response) {
        Secure(response);
        return std::move(response);
    });
    server.setMissingHandler([](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        // Only the path is tested, without the query, so POST /yield?from=x still counts as a
        // known address.
        const bool known = Known(request.url().path());
        QHttpServerResponse response =
            known ? Text(QByteArrayLiteral("Method not allowed: this view only reads (GET)"),
                         Status::MethodNotAllowed)
                  : Text(QByteArrayLiteral("Not found"), Status::NotFound);
        // HTTP requires a 405 to list the methods the address does take.
        if (known) response.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET"));
        Secure(response);
        response.write(std::move(responder));
    });
}
