#pragma once
// The Records dialog's "Recent runs": the bench's latest runs from its own file, newest first,
// filtered by the start of a serial number as it is typed, with where each run stands with the
// line's server and the repair recorded against it. Record a Repair... on a failed run opens the
// repair form over the dialog.
#include "records/RecentRuns.h"
#include "records/RecordConnection.h"

#include <QGroupBox>
#include <QPointer>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TRepairEntry;

class TRecentRunsBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit TRecentRunsBox(QWidget* parent = nullptr);

    enum Column { SerialColumn, ModelColumn, VerdictColumn, TimeColumn, LineColumn, RepairColumn, Columns };

    QLineEdit* Search;
    QTableWidget* Table;
    QLabel* Shown; // how many runs are shown, or why none could be read
    QPushButton* RecordRepair;
    QPointer<TRepairEntry> Entry; // the repair form while it is open

    // Reads the runs again from the bench's file the records settings name.
    void Refresh();
    const std::vector<TRecentRun>& Runs() const { return runs; }
    // The run of the selected row, or nullptr.
    const TRecentRun* Selected() const;

  signals:
    void RepairRecorded();

  public slots:
    void RecordRepairClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool OpenBench(QString* error);
    void Fill();
    void FitColumns();
    void SelectionChanged();

    TRecordConnection bench; // its own connection: the file is read through SQLite alone
    QString benchPath;
    std::vector<TRecentRun> runs;
};
