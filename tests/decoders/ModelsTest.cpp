// The models' rows: each row is found by its code and by the unit type its identity report
// carries, and its facts hold together (keys the drawing has and the decoders name, questions
// asked by keys it has).
#include "decoders/Models.h"
#include "data/Dat_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {
TEST(Models, EveryRowIsFoundAndHoldsTogether) {
    std::set<int32_t> codes;
    std::set<uint8_t> unitTypes;
    for (const TModel& model : Models()) {
        SCOPED_TRACE(model.name);
        EXPECT_TRUE(codes.insert(model.code).second);
        EXPECT_EQ(ModelOf(model.code), &model);
        if (model.identityUnitType != 0) {
            EXPECT_TRUE(unitTypes.insert(model.identityUnitType).second);
            EXPECT_EQ(ModelOfUnitType(model.identityUnitType), &model);
        }
        std::set<int> cells;
        for (int cell : model.keyCells) {
            EXPECT_TRUE(cell >= 0 && cell < KeyResultCells) << cell;
            EXPECT_TRUE(cells.insert(cell).second) << cell;
            EXPECT_NE(model.keyName(cell), nullptr) << cell;
        }
        EXPECT_TRUE(model.knobCell == -1 || cells.count(model.knobCell)) << model.knobCell;
        EXPECT_EQ(model.knobCell == -1, model.knobStepName == nullptr);
        for (const TVisualStepDef& step : model.visualSteps)
            EXPECT_TRUE(!step.byKey || cells.count(step.detail)) << step.name;
        // The Aspen speaks head frames and reports its keys in them.
        EXPECT_EQ(model.frames == FrameFormat::Head, model.keyReport == nullptr);
    }
    EXPECT_EQ(ModelOf(ModelNone), nullptr);
    EXPECT_EQ(ModelOf(7), nullptr);
    EXPECT_EQ(ModelOfUnitType(0), nullptr);
    EXPECT_EQ(ModelOfUnitType(9), nullptr);
}
} // namespace
