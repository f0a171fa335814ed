// Prints how fast the serial monitor takes trace lines while it is showing, next to the most
// the line can bring: at 19200 baud 8N1 a byte takes 0.52 ms, and the shortest frame (a link
// acknowledge, 11 bytes on the line) comes about 175 times a second, each traced once, plus the
// station's own answers.
#include "monitor/MON_Form.h"
#include "monitor/TraceListModel.h"
#include "outcome/Jig.h"
#include "platform/VelmarApplication.h"

#include <QElapsedTimer>
#include <QListView>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmarApplication app(argc, argv);
    TJig jig;
    TMON_Form_Monitor monitor(jig);
    monitor.show();
    QCoreApplication::processEvents();

    const char* line = "04 01 01 00   T   00 C1 00 00 00 02 05 00 ";
    for (int perPass : {1, 4, 32}) {
        const int lines = 20000;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < lines; ++i) {
            monitor.MonitorAddTraceLine(line, TraceDirection::Received);
            if ((i + 1) % perPass == 0) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        std::printf("%2d line(s) per pass of the event loop: %8.0f lines/s (%.1f us a line), %d lines kept\n",
                    perPass, lines / seconds, seconds * 1e6 / lines, monitor.TraceLines()->rowCount());
    }
    std::printf("the line brings at most about 350 trace lines/s (175 frames each way)\n");
    return 0;
}
