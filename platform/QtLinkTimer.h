#pragma once
// A link timer over QTimer: enabled and interval are kept apart, and an interval of 0 means
// stopped (a QTimer given 0 would fire at every pass of the event loop).
#include "comms/LinkTimer.h"

#include <QTimer>

class QtLinkTimer : public LinkTimer {
  public:
    QtLinkTimer();
    void SetInterval(uint32_t ms) override;
    uint32_t Interval() const override { return interval; }
    void SetEnabled(bool on) override;
    bool Enabled() const override { return enabled; }

    bool Running() const { return timer.isActive(); }

  private:
    void Apply();

    QTimer timer;
    uint32_t interval = 0;
    bool enabled = false;
};
