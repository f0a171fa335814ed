#include "StationChild.h"

#include "app/Bench.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "platform/VelmarApplication.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {
long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class FirstPaint : public QObject {
  public:
    long long entered = 0, appMade = 0, created = 0;
    bool seen = false;
    TBench* bench = nullptr; // the station's, whose jigs' Start is pressed once the first shows

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (seen || event->type() != QEvent::Paint) return false;
        seen = true;
        std::printf("SHOWN %lld %lld %lld %lld\n", entered, appMade, created, MonotonicNs());
        std::fflush(stdout);
        QTimer::singleShot(0, [bench = bench] {
            for (const auto& jig : bench->Jigs())
                jig->MF_Form_MainForm->MF_SpeedButton_Start->click();
        });
        return false;
    }
};
} // namespace

int RunStationChild(int argc, char** argv) {
    FirstPaint watch;
    watch.entered = MonotonicNs();
    // The platform the parent chose: offscreen, or xcb on the display it set.
    qputenv("QT_QPA_PLATFORM", argc >= 3 ? argv[2] : "offscreen");
    VelmarApplication app(argc, argv);
    watch.appMade = MonotonicNs();
    // The main window is shown inside CreateStation; its first paint comes from the loop.
    TStationJig& jig = CreateStation();
    watch.created = MonotonicNs();
    watch.bench = StationBench();
    jig.MF_Form_MainForm->installEventFilter(&watch);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    QApplication::exec();
    DestroyStation();
    return 0;
}
