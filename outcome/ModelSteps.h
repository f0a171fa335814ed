#pragma once
// The steps a model's run needs, from its row of decoders/Models.h: each of its keys seen pressed
// and released, the tests that need the operator's eyes, and the EEPROM write and read-back
// where the model has it.
#include "decoders/Models.h"
#include "outcome/Run.h"

#include <cstdint>
#include <vector>

// The model's name as records keep it ("Larch"), or empty for no model.
QString ModelName(int32_t model);

// The model's visual steps, in the order they are listed; none for no model.
std::span<const TVisualStepDef> VisualStepsOf(int32_t model);

// The steps of a model: one key step per distinct cell of keyCells (the cells of the panel's
// key shapes) in cell order, then the model's visual steps, then its EEPROM step.
std::vector<TRunStep> StepsForModel(int32_t model, const std::vector<int>& keyCells);

constexpr const char* EepromStepName = "EEPROM";
