/*
 * Counts how many distinct keys of a panel's drawing the current run has passed, and shows the
 * count in a label that also names the last keys left. The run's passed key steps become a bitset
 * of cells, and the counting and naming functions test the shapes against it, so shapes and steps
 * meet only through their cell numbers. The label remembers the last count it drew and leaves its
 * text, size and colour alone while that count stays the same.
 */
#include "panels/KeyCoverage.h"

#include "data/Dat_unit.h"
#include "decoders/Models.h"

#include <QPalette>

#include <algorithm>
#include <bitset>

namespace {
constexpr int LabelWidth = 185;
constexpr int LabelHeight = 18;

// Cells are collected in a bitset, so two shapes with one cell count once: cells 4, 4 and 9 give
// 2. The range check must stay ahead of counted, because the predicates index a bitset with the
// cell and bitset::test throws when out of range.
template <typename Counted> int CountCells(const std::vector<TKeyShape>& shapes, Counted counted) {
    std::bitset<KeyResultCells> seen;
    for (const TKeyShape& key : shapes)
        if (key.cell >= 0 && key.cell < KeyResultCells && counted(key.cell))
            seen.set(static_cast<size_t>(key.cell));
    return static_cast<int>(seen.count());
}
} // namespace

int KeyCount(const std::vector<TKeyShape>& shapes) {
    return CountCells(shapes, [](int) { return true; });
}

std::bitset<KeyResultCells> CellsSeenWorking(const TRun* run) {
    std::bitset<KeyResultCells> cells;
    if (!run) return cells;
    for (const TRunStep& step : run->steps)
        if (step.kind == StepKind::Key && step.result == StepResult::Passed && step.cell >= 0 &&
            step.cell < KeyResultCells)
            cells.set(static_cast<size_t>(step.cell));
    return cells;
}

int KeysSeenWorking(const std::vector<TKeyShape>& shapes, const std::bitset<KeyResultCells>& working) {
    return CountCells(shapes, [&working](int cell) { return working.test(static_cast<size_t>(cell)); });
}

QStringList KeysStillToPress(const std::vector<TKeyShape>& shapes, const std::bitset<KeyResultCells>& working,
                             KeyNameOfCell keyName, const TRun* run) {
    // In the order of the panel's key table, which follows the drawing (the Larch's function
    // keys before its keypad), rather than the order of the key codes.
    std::bitset<KeyResultCells> named;
    QStringList names;
    for (const TKeyShape& key : shapes) {
        const int cell = key.cell;
        if (cell < 0 || cell >= KeyResultCells || working.test(static_cast<size_t>(cell))) continue;
        if (named.test(static_cast<size_t>(cell))) continue;
        named.set(static_cast<size_t>(cell));
        // The run's name of the step ("Volume knob" for the Larch's knob), else the echoed text;
        // without its "Key " in front: "F3", "9".
        QString text;
        // The loop does not stop at a match, so if several key steps share the cell, the last one
        // gives the name.
        if (run)
            for (const TRunStep& step : run->steps)
                if (step.kind == StepKind::Key && step.cell == cell) text = step.name;
        const char* name = keyName ? keyName(cell) : nullptr;
        if (text.isEmpty())
            text = name ? QString::fromLatin1(name).trimmed() : QStringLiteral("key %1").arg(cell);
        // Dropping four characters turns "Key F3" into "F3". The match ignores case, so the
        // fallback "key 12" is cut to "12" as well.
        if (text.startsWith(QStringLiteral("Key "), Qt::CaseInsensitive)) text = text.mid(4);
        names << text;
    }
    return names;
}

TKeyCoverageLabel::TKeyCoverageLabel(QWidget* parent, const std::vector<TKeyShape>& keyShapes,
                                     const TRunSession& jigRun, int32_t panelModel, int left, int top)
    : QLabel(parent), shapes(keyShapes), run(jigRun), model(panelModel),
      keyName(ModelOf(panelModel) ? ModelOf(panelModel)->keyName : nullptr) {
    setObjectName(QStringLiteral("KeyCoverageLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setGeometry(left, top, LabelWidth, LabelHeight);
    // Taken before the first Update, which may already colour the text green; this is the colour
    // an incomplete label goes back to.
    normalText = palette().color(QPalette::WindowText);
    // seen starts at -1, so this first call writes the text even when the count is 0.
    Update();
}

void TKeyCoverageLabel::Update() {
    // Only the run of this panel's model: the models share cell numbers.
    const TRunTracker* current = run.Current();
    const TRun* ownRun = current && current->Model() == model ? &current->Run() : nullptr;
    const std::bitset<KeyResultCells> working = CellsSeenWorking(ownRun);
    const int now = KeysSeenWorking(shapes, working);
    if (now == seen) return;
    seen = now;
    const int total = KeyCount(shapes);
    // Without the test on total, a panel with no keys would be marked complete at 0 of 0.
    complete = total > 0 && now == total;
    QString count = QStringLiteral("Keys %1 of %2").arg(now).arg(total);
    // With 27 keys the names appear from 21 seen (6 left); at 20 seen, 7 are left and only the
    // count shows.
    if (!complete && total - now <= KeysNamedWhenLeft)
        count += QStringLiteral(" \u2014 still: ") +
                 KeysStillToPress(shapes, working, keyName, ownRun).join(QStringLiteral(", "));
    setText(complete ? QStringLiteral("\u2713 ") + count : count);
    // The label grows leftwards from the panel's corner as the names need it.
    const int wanted = std::max(LabelWidth, sizeHint().width());
    // QWidget's right() is left + width - 1, so this keeps the right edge still. At left 400 and
    // width 185 it is 584; a wanted width of 240 moves left to 345, and the edge is again 584.
    if (wanted != width()) setGeometry(geometry().right() + 1 - wanted, y(), wanted, height());

    QFont bold = font();
    bold.setBold(complete);
    setFont(bold);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, complete ? QColorFromTColor(clGreen) : normalText);
    setPalette(colours);
}
