#include "app/RunPanel.h"
#include "outcome/Jig.h"

#include "outcome/RunSession.h"
#include "platform/VelmarApplication.h"
#include "records/StationRecords.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int VerdictPixels = 26;

QLabel* WrappedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

QString VerdictStyle(const QString& verdict) {
    const char* background = verdict == QLatin1String("PASS")   ? "#1e8c2e"
                             : verdict == QLatin1String("FAIL") ? "#c81e1e"
                                                                : "#8c8c8c";
    return QStringLiteral("QLabel { color: white; background: %1; font-weight: bold; font-size: %2px; }")
        .arg(QString::fromLatin1(background))
        .arg(VerdictPixels);
}

TRunPanel::TRunPanel(TJig& owner, QWidget* parent) : QFrame(parent), jig(owner) {
    setObjectName(QStringLiteral("RunPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("RunVerdict"));
    Verdict->setAlignment(Qt::AlignCenter);
    Verdict->setMinimumHeight(44);
    layout->addWidget(Verdict);
    Progress = WrappedLabel(this, QString());
    Progress->setObjectName(QStringLiteral("RunProgress"));
    layout->addWidget(Progress);

    auto* serialLabel = new QLabel(QStringLiteral("Serial &number:"), this);
    layout->addWidget(serialLabel);
    SerialNumber = new QLineEdit(this);
    // Alt+N brings the focus back for the scanner after a click on the panel.
    serialLabel->setBuddy(SerialNumber);
    SerialNumber->setObjectName(QStringLiteral("RunSerialNumber"));
    SerialNumber->setStatusTip(QStringLiteral("Scan or type the unit's serial number, then Enter."));
    layout->addWidget(SerialNumber);
    Unit = WrappedLabel(this, QString());
    Unit->setObjectName(QStringLiteral("RunUnit"));
    layout->addWidget(Unit);

    Questions = new QLabel(QStringLiteral("Questions:"), this);
    layout->addWidget(Questions);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Answering a question leaves the focus where it was, on the serial number for the scanner.
    scroll->setFocusPolicy(Qt::NoFocus);
    questionBox = new QWidget(scroll);
    questionLayout = new QVBoxLayout(questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(2);
    questionLayout->addStretch(1);
    scroll->setWidget(questionBox);
    layout->addWidget(scroll, 1);

    FailStep = new QPushButton(QStringLiteral("Fail a Step..."), this);
    FailStep->setObjectName(QStringLiteral("RunFailStep"));
    FailStep->setStatusTip(QStringLiteral("Mark a step of this run failed, with the reason."));
    layout->addWidget(FailStep);

    connect(SerialNumber, &QLineEdit::textEdited, this, [this] { SerialNumberEdited(); });
    connect(SerialNumber, &QLineEdit::returnPressed, this, [this] {
        RunReportingExceptions([&] {
            jig.Run.SetSerialNumber(SerialNumber->text());
            SerialNumber->selectAll();
        });
    });
    connect(FailStep, &QPushButton::clicked, this,
            [this] { RunReportingExceptions([&] { FailStepClick(); }); });
    Refresh();
}

bool TRunPanel::SerialNumberValid() const {
    return SerialNumberMatches(StationRecords().Settings(), SerialNumber->text());
}

void TRunPanel::SerialNumberEdited() {
    jig.Run.SetSerialNumber(SerialNumber->text());
}

void TRunPanel::Refresh() {
    const TRunTracker* run = jig.Run.Current();
    const QString verdict =
        run ? QString::fromLatin1(VerdictName(run->CurrentVerdict())) : QStringLiteral("NO RUN");
    // Style sheets are set only when they change: setting one polishes the widget again, and
    // this runs at every key report.
    if (Verdict->text() != verdict) {
        Verdict->setText(verdict);
        Verdict->setStyleSheet(VerdictStyle(verdict));
    }
    SerialNumber->setEnabled(run && !jig.Run.IsSaved());
    FailStep->setEnabled(run && !jig.Run.IsSaved());
    if (!run) {
        Progress->setText(QStringLiteral("Connect a unit, or choose its model."));
        Unit->clear();
        if (!SerialNumber->text().isEmpty()) SerialNumber->clear();
        RebuildQuestions();
        return;
    }
    const TRun& r = run->Run();
    int passed = 0;
    int failed = 0;
    for (const TRunStep& step : r.steps) {
        passed += step.result == StepResult::Passed;
        failed += step.result == StepResult::Failed;
    }
    QString progress = QStringLiteral("Steps passed %1 of %2").arg(passed).arg(r.steps.size());
    if (failed > 0) progress += QStringLiteral(", %1 failed").arg(failed);
    if (jig.Run.IsSaved()) progress += QStringLiteral(" (saved)");
    Progress->setText(progress);
    Unit->setText(QStringLiteral("%1 %2\nOperator: %3\nStation: %4")
                      .arg(r.model,
                           r.unitVersion.isEmpty() ? QStringLiteral("(chosen by hand)") : r.unitVersion,
                           r.operatorName, r.station));
    if (SerialNumber->text().trimmed() != r.serialNumber) SerialNumber->setText(r.serialNumber);
    if (r.id != shownRun) {
        shownRun = r.id;
        if (SerialNumber->isEnabled()) SerialNumber->setFocus();
    }
    const QString serialStyle = SerialNumberValid() || SerialNumber->text().isEmpty()
                                    ? QString()
                                    : QStringLiteral("QLineEdit { background: #ffd0d0; }");
    if (SerialNumber->styleSheet() != serialStyle) SerialNumber->setStyleSheet(serialStyle);
    RebuildQuestions();
}

void TRunPanel::RebuildQuestions() {
    const TRunTracker* run = jig.Run.Current();
    std::vector<int> pending;
    if (run && !jig.Run.IsSaved()) pending = run->PendingQuestions();
    Questions->setText(pending.empty() ? QStringLiteral("No question open.")
                                       : QStringLiteral("Questions (%1):").arg(pending.size()));
    if (pending == shownQuestions) return;
    shownQuestions = pending;
    // A row may be going because its own button was clicked: it goes once the click is over.
    for (const TQuestionRow& row : rows) {
        QWidget* box = row.yes->parentWidget();
        box->hide();
        box->deleteLater();
    }
    rows.clear();
    for (int step : pending) {
        const TRunStep& s = run->Run().steps[static_cast<size_t>(step)];
        auto* box = new QFrame(questionBox);
        box->setFrameShape(QFrame::Box);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(4, 2, 4, 2);
        boxLayout->addWidget(WrappedLabel(box, s.name + QStringLiteral(": ") + s.question));
        auto* buttons = new QHBoxLayout();
        auto* yes = new QPushButton(QStringLiteral("Yes"), box);
        auto* no = new QPushButton(QStringLiteral("No"), box);
        yes->setFocusPolicy(Qt::NoFocus);
        no->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(yes);
        buttons->addWidget(no);
        boxLayout->addLayout(buttons);
        questionLayout->insertWidget(questionLayout->count() - 1, box);
        connect(yes, &QPushButton::clicked, this,
                [this, step] { RunReportingExceptions([&] { jig.Run.Answer(step, true); }); });
        connect(no, &QPushButton::clicked, this,
                [this, step] { RunReportingExceptions([&] { jig.Run.Answer(step, false); }); });
        rows.push_back({step, yes, no});
    }
}

void TRunPanel::FailStepClick() {
    const TRunTracker* run = jig.Run.Current();
    if (!run || jig.Run.IsSaved()) return;
    QStringList names;
    for (const TRunStep& step : run->Run().steps)
        names << step.name;
    bool ok = false;
    const QString name = QInputDialog::getItem(this, QStringLiteral("Fail a Step"), QStringLiteral("Step:"),
                                               names, 0, false, &ok);
    if (!ok) return;
    const QString reason = QInputDialog::getText(this, QStringLiteral("Fail a Step"),
                                                 QStringLiteral("Why did %1 fail?").arg(name),
                                                 QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    jig.Run.MarkFailed(static_cast<int>(names.indexOf(name)), reason);
}
