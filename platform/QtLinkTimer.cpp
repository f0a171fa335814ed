/*
 * Derives the QTimer's state from two settings, recomputed when either is set.
 */
#include "platform/QtLinkTimer.h"

#include "platform/VelmarApplication.h"

#include <algorithm>
#include <climits>

QtLinkTimer::QtLinkTimer() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (OnTimer) RunReportingExceptions(OnTimer);
    });
}

// Even an unchanged interval restarts a running countdown.
void QtLinkTimer::SetInterval(uint32_t ms) {
    interval = ms;
    Apply();
}

void QtLinkTimer::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    Apply();
}

void QtLinkTimer::Apply() {
    // QTimer takes an int, so larger intervals are capped instead of turning negative.
    if (enabled && interval > 0)
        timer.start(static_cast<int>(std::min<uint32_t>(interval, INT_MAX)));
    else
        timer.stop();
}
