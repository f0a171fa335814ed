/*
 * Turns a model's row into what a run needs: its name, its visual steps and its full list of
 * steps. Where ModelOf finds no row, the result is empty. The order built by StepsForModel is kept
 * as run.steps, which the tracker addresses by index.
 */
#include "outcome/ModelSteps.h"

#include "data/Dat_unit.h"

#include <algorithm>

QString ModelName(int32_t model) {
    const TModel* row = ModelOf(model);
    return row ? QString::fromLatin1(row->name) : QString();
}

std::span<const TVisualStepDef> VisualStepsOf(int32_t model) {
    const TModel* row = ModelOf(model);
    return row ? row->visualSteps : std::span<const TVisualStepDef>();
}

std::vector<TRunStep> StepsForModel(int32_t model, const std::vector<int>& keyCells) {
    std::vector<TRunStep> steps;
    const TModel* row = ModelOf(model);
    if (!row) return steps;
    std::vector<int> cells;
    for (int cell : keyCells)
        if (cell >= 0 && cell < KeyResultCells) cells.push_back(cell);
    // Sorting has to come first, as std::unique drops only neighbouring duplicates: 5, 2, 5
    // becomes 2, 5, 5 and then 2, 5.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (int cell : cells) {
        // The knob's cell takes its name from its own field; a null name from either source falls
        // back to the cell number, such as "Key 7".
        const char* name = cell == row->knobCell ? row->knobStepName : row->keyName(cell);
        TRunStep step;
        step.name = name ? QString::fromLatin1(name).trimmed() : QStringLiteral("Key %1").arg(cell);
        step.kind = StepKind::Key;
        step.cell = cell;
        steps.push_back(step);
    }
    for (const TVisualStepDef& def : row->visualSteps) {
        TRunStep step;
        step.name = QString::fromLatin1(def.name);
        step.kind = StepKind::Visual;
        step.question = QString::fromLatin1(def.question);
        steps.push_back(step);
    }
    // The tracker finds this step again by EepromStepName, so the name must be the same in both
    // places.
    if (row->eepromStep) {
        TRunStep step;
        step.name = QString::fromLatin1(EepromStepName);
        step.kind = StepKind::Eeprom;
        steps.push_back(step);
    }
    return steps;
}
