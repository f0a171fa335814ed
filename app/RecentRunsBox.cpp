/*
 * Shows a bench's saved runs in a table and lets a repair be recorded against a failed one. Each
 * change of the search text, and each accepted repair, goes through Refresh, which opens the file
 * if needed, replaces the list of runs, refills the table and puts the selection back. Table rows
 * and the list share their index, so a selected row leads directly to its run. The selection in
 * turn decides whether the repair button is enabled.
 */
#include "app/RecentRunsBox.h"

#include "app/RepairEntry.h"
#include "platform/VelmarApplication.h"
#include "records/StationRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A cell is one line that shows what is stored: a control character or one that turns text
// around is shown as its escape.
QString OneLine(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            shown += QStringLiteral("\\n");
        else if (u == u'\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f)
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
            shown += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A tooltip reads text that looks like markup as markup: this one is markup that shows the text.
QString PlainToolTip(const QString& text) {
    // The control characters are replaced first and the markup characters after them, so a stored
    // < shows as itself; pre-wrap keeps runs of blanks and still lets long lines wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(OneLine(text).toHtmlEscaped());
}

QString Repair(const TRecentRun& run) {
    if (run.repairs <= 1) return run.repair;
    return QStringLiteral("%1 (and %2 earlier)").arg(run.repair).arg(run.repairs - 1);
}
} // namespace

TRecentRunsBox::TRecentRunsBox(QWidget* parent) : QGroupBox(QStringLiteral("Recent runs"), parent) {
    setObjectName(QStringLiteral("RecentRuns"));
    Search = new QLineEdit(this);
    Search->setObjectName(QStringLiteral("RecentRunsSearch"));
    Search->setPlaceholderText(QStringLiteral("the start of a serial number"));
    Search->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(QStringLiteral("Searc&h serial:"), this);
    searchLabel->setBuddy(Search);

    Table = new QTableWidget(0, Columns, this);
    Table->setObjectName(QStringLiteral("RecentRunsTable"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Serial"), QStringLiteral("Model"),
                                      QStringLiteral("Verdict"), QStringLiteral("Time"),
                                      QStringLiteral("Line status"), QStringLiteral("Repair")});
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setWordWrap(false);
    Table->setAlternatingRowColors(true);
    Table->setTextElideMode(Qt::ElideRight);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->horizontalHeader()->setHighlightSections(false);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // Leaves room for the header and eight rows.
    Table->setMinimumHeight(Table->horizontalHeader()->sizeHint().height() +
                            8 * Table->verticalHeader()->defaultSectionSize() + 2 * Table->frameWidth());

    Shown = new QLabel(this);
    Shown->setObjectName(QStringLiteral("RecentRunsShown"));
    // This label repeats what was typed in the search field, which must not be read as markup.
    Shown->setTextFormat(Qt::PlainText);
    Shown->setWordWrap(true);
    RecordRepair = new QPushButton(QStringLiteral("Record a &Repair..."), this);
    RecordRepair->setObjectName(QStringLiteral("RecordRepair"));
    RecordRepair->setEnabled(false);
    RecordRepair->setToolTip(QStringLiteral("Select a FAIL run of the unit that was repaired."));

    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(Search, 1);
    auto* bottomRow = new QHBoxLayout();
    bottomRow->addWidget(Shown, 1);
    bottomRow->addWidget(RecordRepair);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(Table, 1);
    layout->addLayout(bottomRow);

    Search->installEventFilter(this);
    // Exceptions are reported inside the slot, since they must not pass through Qt's event
    // handling.
    connect(Search, &QLineEdit::textChanged, this, [this] { RunReportingExceptions([this] { Refresh(); }); });
    connect(Table, &QTableWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(RecordRepair, &QPushButton::clicked, this,
            [this] { RunReportingExceptions([this] { RecordRepairClick(); }); });
    // Comes last because it uses the table, the label and the button made above.
    Refresh();
}

bool TRecentRunsBox::OpenBench(QString* error) {
    const QString path = StationRecords().Settings().database;
    // The open connection is used again only while the settings name the same path and the file is
    // still the one there; otherwise it is closed and opened afresh.
    if (bench.IsOpen() && path == benchPath && bench.StillAtPath(error)) return true;
    bench.Close();
    benchPath = path;
    // Checked before opening, so that a bench without a file gets a message of its own. The
    // connection stays closed then, and the next refresh tries again.
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("No runs saved on this bench yet (%1 is not there).")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return bench.OpenBenchFile(path, error, BenchFileUse::Reading);
}

void TRecentRunsBox::Refresh() {
    QString error;
    std::optional<std::vector<TRecentRun>> read;
    if (OpenBench(&error))
        read = RecentRuns(bench.Db(), Search->text(), !StationRecords().Settings().server.isEmpty(), &error);
    // Taken before the list is replaced, because Selected points into it. The run's id is kept
    // rather than its row, as a newer run or another search moves the rows.
    const QString selected = Selected() ? Selected()->runId : QString();
    // A failed read empties the list, so no old runs stand beside the error text.
    runs = read ? std::move(*read) : std::vector<TRecentRun>();
    Fill();
    for (size_t row = 0; row < runs.size(); ++row)
        if (runs[row].runId == selected) Table->selectRow(static_cast<int>(row));
    // Sets the button also when the earlier run is no longer in the list and no row was selected
    // again.
    SelectionChanged();
    const QString typed = Search->text().trimmed();
    // The error goes first, since a failed read leaves the list empty too. A list that reaches
    // RecentRunsShown is worded as the newest runs, even if there happen to be no older ones.
    if (!read)
        Shown->setText(error);
    else if (runs.empty())
        Shown->setText(typed.isEmpty()
                           ? QStringLiteral("No runs saved on this bench yet.")
                           : QStringLiteral("No run of a serial number starting %1.").arg(OneLine(typed)));
    else if (runs.size() >= static_cast<size_t>(RecentRunsShown))
        Shown->setText(QStringLiteral("The %1 newest runs%2; search a serial number for older ones.")
                           .arg(runs.size())
                           .arg(typed.isEmpty() ? QString() : QStringLiteral(" starting ") + OneLine(typed)));
    else
        Shown->setText(QStringLiteral("%1 run(s)%2, newest first.")
                           .arg(runs.size())
                           .arg(typed.isEmpty() ? QString() : QStringLiteral(" starting ") + OneLine(typed)));
}

void TRecentRunsBox::Fill() {
    // Emptied first: a row kept from the last read would keep its selection and be current.
    Table->setRowCount(0);
    Table->selectionModel()->clear();
    Table->setRowCount(static_cast<int>(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) {
        const TRecentRun& run = runs[i];
        // The order must follow the Column enum, whose last entry, Columns, is the count.
        const QString texts[Columns] = {run.serialNumber, run.model,      run.verdict,
                                        run.started,      run.lineStatus, Repair(run)};
        for (int column = 0; column < Columns; ++column) {
            auto* item = new QTableWidgetItem(OneLine(texts[column]));
            // The whole text where a cell may be too narrow for it: a long reason, a long repair.
            if (column == LineColumn || column == RepairColumn) item->setToolTip(PlainToolTip(texts[column]));
            // The table owns the item from here on and deletes it when the rows are cleared.
            Table->setItem(static_cast<int>(i), column, item);
        }
    }
    FitColumns();
}

// Every column shows its caption and the texts it holds whole, but for the reason a run is held
// back and the repair, which the last columns elide (their tooltips hold the whole text).
void TRecentRunsBox::FitColumns() {
    Table->resizeColumnsToContents();
    const QFontMetrics metrics = Table->fontMetrics();
    // As the table pads a cell's text.
    const int padding =
        2 * (Table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table) + 1) + 8;
    // An empty entry keeps the width fitted to the contents. The last two columns take the width
    // of a sample text instead, so one long reason or repair cannot stretch the whole box.
    const QString widest[Columns] = {
        {}, {}, {}, {}, QStringLiteral("waiting for the line's server"), QStringLiteral("R00 by technician")};
    int total = 0;
    for (int column = 0; column < Columns; ++column) {
        int width = Table->columnWidth(column);
        if (!widest[column].isEmpty()) {
            // With a focus margin of 2, the padding is 2 * (2 + 1) + 8 = 14 pixels.
            width = metrics.horizontalAdvance(widest[column]) + padding;
            Table->setColumnWidth(column, width);
        }
        total += width;
    }
    // The scroll bar's width is counted even while it is hidden, so that its appearing does not
    // cover a column.
    const int needed = total + 2 * Table->frameWidth() + Table->verticalScrollBar()->sizeHint().width();
    // The minimum only grows: after 700, a refresh that needs 640 leaves it at 700, and the box
    // keeps its size while someone types.
    if (Table->minimumWidth() < needed) Table->setMinimumWidth(needed);
}

// A scanner ends the serial number with Enter: it picks the newest run of the unit rather than
// pressing the dialog's OK.
bool TRecentRunsBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!runs.empty()) Table->selectRow(0);
            // The key is consumed even when no run matches, so it does not reach the dialog's
            // default button.
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TRecentRunsBox::SelectionChanged() {
    const TRecentRun* run = Selected();
    RecordRepair->setEnabled(run && run->verdict == QLatin1String("FAIL"));
}

// The pointer leads into the list of runs and is valid only until the next Refresh.
const TRecentRun* TRecentRunsBox::Selected() const {
    const QList<QTableWidgetItem*> items = Table->selectedItems();
    if (items.isEmpty()) return nullptr;
    // Whole rows are selected, one at a time, so every selected item lies in the same row and the
    // first will do.
    const int row = items.front()->row();
    // The list is replaced before the table is emptied, so a row may for a moment lie past its
    // end.
    return row >= 0 && row < static_cast<int>(runs.size()) ? &runs[static_cast<size_t>(row)] : nullptr;
}

void TRecentRunsBox::RecordRepairClick() {
    const TRecentRun* run = Selected();
    // This is a public slot, so it can be called with nothing selected. Entry turns null by itself
    // once the form is deleted, and until then a second call does nothing.
    if (!run || Entry) return;
    Entry = new TRepairEntry(*run, window());
    Entry->setAttribute(Qt::WA_DeleteOnClose);
    // Over the Records dialog only: the link and the station's timers go on meanwhile.
    Entry->setWindowModality(Qt::WindowModal);
    // The list is read again before the signal goes out, so that its receivers find the new repair
    // in Runs.
    connect(Entry, &QDialog::accepted, this, [this] {
        RunReportingExceptions([this] { Refresh(); });
        emit RepairRecorded();
    });
    // Returns at once; the outcome arrives through the accepted signal, and a cancelled form
    // changes nothing here.
    Entry->open();
}
