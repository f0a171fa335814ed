/*
 * Takes the technician's account of a repair and stores it against one failed run through
 * StationRecords(). The constructor copies the run and draws an id, and both stay the same while
 * the form is open. Repair() joins them with the fields' texts, and RecordClick() hands the result
 * to the records. A refusal puts its reason under the fields and leaves the form open, while
 * success accepts the dialog.
 */
#include "app/RepairEntry.h"

#include "outcome/Run.h"
#include "platform/VelmarApplication.h"
#include "records/StationRecords.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
QLabel* ShownText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // a stored text is shown, never read as markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

// The id is drawn here and not at the click, so each try from this form carries the same one.
TRepairEntry::TRepairEntry(const TRecentRun& failedRun, QWidget* parent)
    : QDialog(parent), run(failedRun), repairId(NewRunId()) {
    setWindowTitle(QStringLiteral("Record a Repair"));
    setObjectName(QStringLiteral("RepairEntry"));

    Serial = ShownText(run.serialNumber, this);
    Serial->setObjectName(QStringLiteral("RepairSerial"));
    // One arg call fills all four places in a single pass: a model holding "%3" is shown as it
    // stands, where chained calls would replace it.
    FailedRun = ShownText(
        QStringLiteral("%1 %2, %3\nrun %4").arg(run.verdict, run.model, run.started, run.runId), this);
    FailedRun->setObjectName(QStringLiteral("RepairFailedRun"));
    Code = new QLineEdit(this);
    Code->setObjectName(QStringLiteral("RepairCode"));
    Code->setPlaceholderText(QStringLiteral("the line's code, e.g. R12"));
    Parts = new QLineEdit(this);
    Parts->setObjectName(QStringLiteral("RepairParts"));
    Technician = new QLineEdit(this);
    Technician->setObjectName(QStringLiteral("RepairTechnician"));
    Note = new QLineEdit(this);
    Note->setObjectName(QStringLiteral("RepairNote"));
    Note->setMinimumWidth(320);
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("RepairProblem"));
    Problem->setTextFormat(Qt::PlainText);
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Unit:"), Serial);
    form->addRow(QStringLiteral("Failed run:"), FailedRun);
    form->addRow(QStringLiteral("Repair &code:"), Code);
    form->addRow(QStringLiteral("&Parts replaced:"), Parts);
    form->addRow(QStringLiteral("&Technician:"), Technician);
    form->addRow(QStringLiteral("&Note:"), Note);

    auto* buttons = new QDialogButtonBox(this);
    Record = buttons->addButton(QStringLiteral("&Record"), QDialogButtonBox::AcceptRole);
    // Enter in one of the fields presses Record.
    Record->setDefault(true);
    Cancel = buttons->addButton(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Problem);
    layout->addWidget(buttons);

    connect(Record, &QPushButton::clicked, this,
            [this] { RunReportingExceptions([this] { RecordClick(); }); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Built anew from the fields at each call. A second try after a refusal therefore carries the
// corrected texts and a later time, but the same id and run. The texts are trimmed, so a field of
// blanks comes out empty.
TRepair TRepairEntry::Repair() const {
    TRepair repair;
    repair.id = repairId;
    repair.serialNumber = run.serialNumber;
    repair.failedRunId = run.runId;
    repair.code = Code->text().trimmed();
    repair.parts = Parts->text().trimmed();
    repair.technician = Technician->text().trimmed();
    repair.note = Note->text().trimmed();
    // Recorded at this machine, not on one of its jigs' ports.
    repair.station = QSysInfo::machineHostName() + QStringLiteral(":repair");
    repair.at = QDateTime::currentDateTime();
    return repair;
}

void TRepairEntry::RecordClick() {
    QString error;
    if (!StationRecords().StoreRepair(Repair(), &error)) {
        Problem->setText(error);
        // The reason can wrap onto several lines, so the dialog is sized again to make room for
        // it.
        adjustSize();
        return;
    }
    accept();
}
