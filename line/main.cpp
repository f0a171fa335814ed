// velmar-line: the line's view in a browser. Reads the line's server (or one bench's file) and
// never writes to it; serves the pages, the JSON answers and the live channel on one event loop,
// on 127.0.0.1 unless told otherwise. Errors are one line on stderr, with exit status 2.
#include "line/HttpRoutes.h"
#include "line/LineListener.h"
#include "line/LineSettings.h"
#include "line/LineSource.h"
#include "line/LiveChannel.h"
#include "line/WebFiles.h"
#include "records/LineSummary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHttpServer>
#include <QTcpServer>

#include <cstdio>
#include <memory>

namespace {
constexpr int ExitError = 2;

// simplified() folds line breaks into spaces, which keeps a database's error of several lines on
// one line. The status is returned so that main can end with it directly.
int Fail(const QString& message) {
    std::fprintf(stderr, "velmar-line: %s\n", qPrintable(message.simplified()));
    return ExitError;
}

QString UrlOf(const QHostAddress& host, quint16 port) {
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return QStringLiteral("http://%1:%2/").arg(text).arg(port);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMAR_VERSION));
    const TLineCall call = LineCallOf(QCoreApplication::arguments());
    // Tested before the settings, so a call that only asks for text ends with status 0 even if it
    // holds no settings.
    if (!call.print.isEmpty()) {
        std::fputs(qPrintable(call.print), stdout);
        return 0;
    }
    if (!call.settings) return Fail(call.error);
    const TLineSettings settings = *call.settings;

    TWebFiles files;
    QString error;
    if (!files.Load(settings.chartJs, &error)) return Fail(error);
    TLineSource source(settings);
    // Opens the records before the port, so a wrong address ends the program at once instead of
    // showing up on the pages.
    if (!source.Db(&error)) return Fail(error);
    if (LineSummaryDenied(*source.Db(&error)))
        std::fprintf(stderr,
                     "velmar-line: this role may not read the server's running sums (%s): the pages read "
                     "every run instead, with the same figures but slower; grant it SELECT on them "
                     "(docs/line-view.md)\n",
                     LineSummaryTables);

    std::unique_ptr<TLiveChannel> live;
    std::unique_ptr<TLineListener> listener;
    // A bench file has no listener; the pointer stays null, and its users below allow for that.
    if (settings.OnServer())
        listener = std::make_unique<TLineListener>(settings.server, [&live] {
            // The channel is made only after the port is open. The callback holds the pointer by
            // reference, so it skips a notice that comes earlier and finds the channel later.
            if (live) live->Refresh();
        });
    // Reads the clock at each call, so a program left running past midnight moves to the new day.
    // The day is the local one and the time is UTC, so their dates can differ around midnight.
    const auto now = [&settings, &listener] {
        TNowContext context;
        context.staleSeconds = settings.staleSeconds;
        context.listener = listener.get();
        context.today = QDate::currentDate();
        context.nowUtc = QDateTime::currentDateTimeUtc();
        return context;
    };

    QHttpServer server;
    const TLineView view{source, files, now};
    AddLineRoutes(server, view);
    const quint16 port = server.listen(settings.listenHost, settings.listenPort);
    // listen returns the port it got, or 0 on failure. With a configured port of 0 the system
    // picks one, which is why the line printed below uses port and not the setting.
    if (port == 0) {
        const QList<QTcpServer*> servers = server.servers();
        return Fail(QStringLiteral("cannot listen on %1: %2")
                        .arg(UrlOf(settings.listenHost, settings.listenPort),
                             servers.isEmpty() ? QStringLiteral("refused") : servers.first()->errorString()));
    }
    live = std::make_unique<TLiveChannel>(server, source, now, [&listener] {
        if (listener) listener->Check();
    });
    if (listener) listener->Check();
    std::printf("velmar-line: listening on %s\n", qPrintable(UrlOf(settings.listenHost, port)));
    // Into a pipe stdout is buffered, and exec does not return while the program serves; without
    // the flush a script waiting for this line would not see it.
    std::fflush(stdout);
    return app.exec();
}
