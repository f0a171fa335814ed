#pragma once
// A clock that tests step by hand, and link timers that run on it. Timers fire in order of
// their due time; a timer restarted by another's handler is honoured at once.
#include "comms/LinkTimer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class FakeClock;

class FakeTimer : public LinkTimer {
  public:
    explicit FakeTimer(FakeClock& clock);
    ~FakeTimer() override;
    void SetInterval(uint32_t ms) override {
        interval = ms;
        Restart();
    }
    uint32_t Interval() const override { return interval; }
    void SetEnabled(bool on) override {
        if (on == enabled) return;
        enabled = on;
        Restart();
    }
    bool Enabled() const override { return enabled; }
    bool Running() const { return enabled && interval > 0; }

    uint64_t due = 0;
    int fired = 0;

  private:
    friend class FakeClock;
    void Restart();
    FakeClock& clock;
    uint32_t interval = 0;
    bool enabled = false;
};

class FakeClock {
  public:
    uint64_t now = 0;

    // Moves time forward by ms, firing every timer that falls due on the way.
    void Advance(uint64_t ms) {
        const uint64_t end = now + ms;
        for (;;) {
            FakeTimer* next = nullptr;
            for (FakeTimer* t : timers)
                if (t->Running() && t->due <= end && (!next || t->due < next->due)) next = t;
            if (!next) break;
            now = next->due;
            next->due = now + next->interval;
            ++next->fired;
            if (next->OnTimer) next->OnTimer();
        }
        now = end;
    }

  private:
    friend class FakeTimer;
    std::vector<FakeTimer*> timers;
};

inline FakeTimer::FakeTimer(FakeClock& c) : clock(c) {
    clock.timers.push_back(this);
}
inline FakeTimer::~FakeTimer() {
    auto& v = clock.timers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
inline void FakeTimer::Restart() {
    due = clock.now + interval;
}
