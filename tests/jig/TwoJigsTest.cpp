// Two jigs in one process, each with its own simulated unit on its own line and its own clock:
// what one unit does reaches its own jig's key table, run and panel, and nothing of the other's.
#include "RecordingPanelView.h"
#include "SimulatedUnitPort.h"
#include "StackFixture.h"
#include "comms/Com_lvl1.h"
#include "decoders/SelectedModel.h"
#include "outcome/Jig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct ModelCase {
    const char* name;
    unitsim::Model unit;
    int32_t model;
    int keyCode; // as the unit reports the key
    int cell;    // where the key's result is kept
};

const ModelCase Models[] = {
    {"Aspen", unitsim::Model::Aspen, ModelAspen, 3, 11},
    {"Birch", unitsim::Model::Birch, ModelBirch, 13, 13},
    {"Cedar", unitsim::Model::Cedar, ModelCedar, 17, 17},
    {"Larch", unitsim::Model::Larch, ModelLarch, 5, 5},
};

unitsim::Options UnitOf(const ModelCase& m) {
    unitsim::Options options;
    options.model = m.unit;
    return options;
}

// One jig on the bench with its unit, its panel recorded and its own run.
class Bench {
  public:
    explicit Bench(const ModelCase& m)
        : fixture(SimulatedUnit(UnitOf(m))), jig(fixture.jig),
          unit(static_cast<SimulatedUnitPort&>(*fixture.port)) {}

    // The operator picks the model and presses Start; the unit comes up and, but for the Aspen,
    // announces itself.
    void BringUp(const ModelCase& m) {
        SetSelectedModel(jig, m.model);
        StartLink(jig, ComPortNumber(jig.Dat));
        for (int i = 0; i < 20; ++i)
            fixture.clock.Advance(100);
        jig.Run.ModelChosen(m.model);
    }

    void PressAndRelease(const ModelCase& m) {
        unit.Command("press " + std::to_string(m.keyCode));
        fixture.clock.Advance(50);
        unit.Command("release " + std::to_string(m.keyCode));
        fixture.clock.Advance(50);
    }

    StepResult KeyStep(int cell) const {
        for (const TRunStep& step : jig.Run.Current()->Run().steps)
            if (step.kind == StepKind::Key && step.cell == cell) return step.result;
        return StepResult::Failed;
    }
    bool KeyTableUntouched() const {
        return std::all_of(std::begin(jig.Dat.KeyResults), std::end(jig.Dat.KeyResults),
                           [](int32_t cell) { return cell == 0; });
    }

    CommsFixtureOf<TJig> fixture;
    TJig& jig;
    SimulatedUnitPort& unit;
    RecordingPanelView view{jig, false};
};

TEST(TwoJigs, KeysOnOneJigReachOnlyItsOwnTableRunAndPanel) {
    for (const ModelCase& a : Models)
        for (const ModelCase& b : Models) {
            SCOPED_TRACE(std::string(a.name) + " beside " + b.name);
            Bench first(a), second(b);
            first.BringUp(a);
            second.BringUp(b);
            for (Bench* bench : {&first, &second}) {
                EXPECT_EQ(bench->fixture.upcalls.linkText, LinkTextEstablished);
                ASSERT_NE(bench->jig.Run.Current(), nullptr);
            }
            EXPECT_EQ(first.jig.Run.Model(), a.model);
            EXPECT_EQ(second.jig.Run.Model(), b.model);
            second.view.TakeCalls();
            const auto paintedBefore = second.view.painted;
            const auto shapesBefore = second.view.shapes;

            first.PressAndRelease(a);

            EXPECT_EQ(first.jig.Dat.KeyResults[a.cell], 2);
            EXPECT_EQ(first.KeyStep(a.cell), StepResult::Passed);
            EXPECT_EQ(first.view.Painted(a.model)[static_cast<size_t>(a.cell)], clGreen);
            EXPECT_TRUE(second.KeyTableUntouched());
            EXPECT_EQ(second.KeyStep(b.cell), StepResult::Untested);
            EXPECT_TRUE(second.view.TakeCalls().empty());
            EXPECT_EQ(second.view.painted, paintedBefore);
            EXPECT_EQ(second.view.shapes, shapesBefore);
        }
}

TEST(TwoJigs, EachJigKeepsItsOwnModelAndFrameFormat) {
    Bench head(Models[0]), larch(Models[3]);
    head.BringUp(Models[0]);
    larch.BringUp(Models[3]);
    EXPECT_EQ(head.jig.Dat.SelectedModel, ModelAspen);
    EXPECT_EQ(head.jig.ComLvl00.Format->Format, FrameFormat::Head);
    EXPECT_EQ(larch.jig.Dat.SelectedModel, ModelLarch);
    EXPECT_EQ(larch.jig.ComLvl00.Format->Format, FrameFormat::Long);
    EXPECT_EQ(larch.jig.ComLvl1.LinkState, LinkEstablished);
    EXPECT_TRUE(larch.unit.LinkUp());
}

} // namespace
