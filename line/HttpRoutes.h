#pragma once
// The view's addresses on the HTTP server: the pages (plain HTML from the resource), /static/
// (scripts, the stylesheet, the icon and Chart.js), and the JSON answers under /api/. GET only:
// any other method on one of these is 405, any other address 404. Every answer carries the
// Content-Security-Policy and nosniff; nothing here writes to the records.
#include "line/LineAnswers.h"
#include "line/WebFiles.h"

#include <functional>

class QHttpServer;

constexpr const char* ContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

struct TLineView {
    TLineSource& source;
    const TWebFiles& files;
    std::function<TNowContext()> now; // the live state's context, today's date among it
};

void AddLineRoutes(QHttpServer& server, const TLineView& view);
