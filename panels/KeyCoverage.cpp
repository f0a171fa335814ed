#include "panels/KeyCoverage.h"

#include "app/Dat_unit.h"

#include <QPalette>

#include <algorithm>
#include <bitset>

namespace {
constexpr int ReleasedCell = 2;
constexpr int LabelWidth = 185;
constexpr int LabelHeight = 18;

// Labels that exist now, in creation order. A handful at most; one thread.
std::vector<TKeyCoverageLabel*>& Labels() {
    static std::vector<TKeyCoverageLabel*> labels;
    return labels;
}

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

int KeysSeenWorking(const std::vector<TKeyShape>& shapes) {
    return CountCells(shapes, [](int cell) { return Dat.KeyResults[cell] == ReleasedCell; });
}

TKeyCoverageLabel::TKeyCoverageLabel(QWidget* parent, const std::vector<TKeyShape>& keyShapes, int left,
                                     int top)
    : QLabel(parent), shapes(keyShapes) {
    setObjectName(QStringLiteral("KeyCoverageLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setGeometry(left, top, LabelWidth, LabelHeight);
    normalText = palette().color(QPalette::WindowText);
    Labels().push_back(this);
    Update();
}

TKeyCoverageLabel::~TKeyCoverageLabel() {
    std::vector<TKeyCoverageLabel*>& labels = Labels();
    labels.erase(std::remove(labels.begin(), labels.end(), this), labels.end());
}

void TKeyCoverageLabel::Update() {
    const int now = KeysSeenWorking(shapes);
    if (now == seen) return;
    seen = now;
    const int total = KeyCount(shapes);
    complete = total > 0 && now == total;
    const QString count = QStringLiteral("Keys %1 of %2").arg(now).arg(total);
    setText(complete ? QStringLiteral("\u2713 ") + count : count);

    QFont bold = font();
    bold.setBold(complete);
    setFont(bold);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, complete ? QColorFromTColor(clGreen) : normalText);
    setPalette(colours);
}

void KeyResultsChanged() {
    for (TKeyCoverageLabel* label : Labels())
        label->Update();
}
