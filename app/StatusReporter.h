#pragma once
// Tells the line's view what the jig is doing: at every change of its run or its link (a moment
// later, so that a burst of key reports is one status) and every few seconds, so that a bench that
// goes quiet is seen to.
#include "records/StationStatus.h"

#include <QObject>

class QTimer;
class TStationJig;

class TStatusReporter : public QObject {
  public:
    explicit TStatusReporter(TStationJig& jig, QObject* parent = nullptr);
    // Something the status shows may have changed: cheap, called at every key report.
    void Changed();
    // The status as it is now.
    TStationStatus Now() const;

    static constexpr int SettleMs = 100;
    static constexpr int HeartbeatMs = 5000;

  private:
    void Tell();
    TStationJig& jig;
    QTimer* soon;
    QTimer* heartbeat;
};
