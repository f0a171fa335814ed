#pragma once
// The JSON answers under /api/, each computed by the records library's own calls (the figures
// velmar-records gives are never counted again here); the pages show exactly these numbers.
#include "line/LineSource.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

struct TAnswer {
    int status = 200; // 200, 400 for a question that does not read, 404, 503 when the records cannot be read
    QJsonObject body;
};
TAnswer ErrorAnswer(int status, const QString& error);

class TLineListener;

// What the live channel and /api/now tell: the live state of the line.
struct TNowContext {
    int staleSeconds = DefaultStaleSeconds;
    const TLineListener* listener = nullptr; // none for a bench's file
    QDate today;
    QDateTime nowUtc;
};

// The benches now (station_status) and today's yield per model.
TAnswer NowAnswer(TLineSource& source, const TNowContext& context);
// Per model, day and station and in total: runs by verdict, report yield, unit yields; a chart's
// series per day and model from the same rows.
TAnswer YieldAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today);
// Per model the failed steps over the period, most first, with the cumulative share.
TAnswer FailuresAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today);
TAnswer UnitAnswer(TLineSource& source, const QString& serial);
TAnswer RunAnswer(TLineSource& source, const QString& runId);
// The jigs' link counters per station and day.
TAnswer HealthAnswer(TLineSource& source, const QUrlQuery& question, const QDate& today);

// A read of the library failed with error: the records' fault (503, the connection is opened
// again at the next question) or the question's.
TAnswer ReadFailed(TLineSource& source, const QString& error);
