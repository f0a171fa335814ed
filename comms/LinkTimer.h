#pragma once
// A repeating timer with the meaning the link relies on: a separate enabled flag, and an
// interval of 0 means stopped even while enabled. Changing the interval of a running timer
// starts its period afresh.
#include <cstdint>
#include <functional>

class LinkTimer {
  public:
    virtual ~LinkTimer() = default;
    virtual void SetInterval(uint32_t ms) = 0;
    virtual uint32_t Interval() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;

    std::function<void()> OnTimer;
};
