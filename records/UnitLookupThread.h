#pragma once
// Looks units up on a thread of its own, so that a server that is slow to answer holds neither
// the station's thread nor the sender's. One look-up at a time; an ask made while one runs
// waits, and a newer ask replaces it (the operator has scanned the next unit).
#include "records/UnitLookup.h"

#include <functional>
#include <memory>

class QObject;

class TUnitLookupThread {
  public:
    using Done = std::function<void(const TUnitLookup&)>;
    TUnitLookupThread();
    // Waits a moment for a look-up on its way; one a server still holds is left to end by itself
    // and its answer is dropped.
    ~TUnitLookupThread();
    TUnitLookupThread(const TUnitLookupThread&) = delete;
    TUnitLookupThread& operator=(const TUnitLookupThread&) = delete;

    // done runs later on the thread that made this object, from its event loop.
    void LookUp(const TUnitLookupAsk& ask, Done done);

  private:
    struct TShared;
    void Next();
    std::shared_ptr<TShared> shared;
    QObject* answers; // lives in the thread that made this object
};
