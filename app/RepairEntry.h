#pragma once
// Record a Repair...: what the technician did to a unit that failed a run, recorded against that
// run in the bench's records (and sent on to the line's server). The records refuse a repair of
// a run that did not fail, of a scrapped unit or with a field missing: the form then says why,
// stays open, and nothing is stored.
#include "records/RecentRuns.h"
#include "records/UnitRecords.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TRepairEntry : public QDialog {
    Q_OBJECT
  public:
    TRepairEntry(const TRecentRun& failedRun, QWidget* parent);

    QLabel* Serial;
    QLabel* FailedRun;
    QLineEdit* Code;
    QLineEdit* Parts;
    QLineEdit* Technician;
    QLineEdit* Note;
    QLabel* Problem;
    QPushButton* Record;
    QPushButton* Cancel;

    // The repair as the form holds it now.
    TRepair Repair() const;

  public slots:
    void RecordClick();

  private:
    TRecentRun run;
    QString repairId; // one per form: a second click after a lost answer stores nothing twice
};
