// The decoders over the real message layer with the port closed and a recording view of the
// panels: what each report stores, queues for the unit and asks of the windows. No window and no
// application object: the decoders are plain code over the shared data.
#include "CommandText.h"
#include "ReceivedMessages.h"
#include "RecordingPanelView.h"
#include "StackFixture.h"
#include "comms/FrameFormat.h"
#include "decoders/SelectedModel.h"

#include <gtest/gtest.h>

namespace {
using Commands = std::vector<std::string>;

class Decoders : public ::testing::Test {
  protected:
    // Declared first so that it is built before the view, which needs the jig inside it, and
    // destroyed after it, when the view's destructor uninstalls itself from that jig.
    StackFixture stack;
    TDecoderJig& jig = stack.jig;
    RecordingPanelView view{jig};
};

// One identity report: the model selected before it, its three payload bytes, and the state and
// commands expected after it.
struct IdentityCase {
    const char* name;
    int modelBefore;
    uint8_t type, major, minor;
    int modelAfter;
    int larchVersion; // expected LarchVersionNumber, which starts at 99 here
    Commands sent;
};

const Commands DisplayInit = {"Lcd(0,1,0,16)", "Contrast(7)"};
// The display set-up that goes out for every model, followed by the two texts queued only when the
// Larch ends up selected.
const Commands LarchInit = {"Lcd(0,1,0,16)", "Contrast(7)", "Text(1,7,\"       BkLight\")",
                            "Text(1,5,\"           LCD\")"};

TEST_F(Decoders, IdentityReportSelectsTheModelAndInitialisesTheUnit) {
    const IdentityCase cases[] = {
        {"Larch 2.03", ModelNone, 3, 2, 3, ModelLarch, 203, LarchInit},
        {"Larch 2.02", ModelCedar, 3, 2, 2, ModelLarch, 202, LarchInit},
        {"Cedar 1.5", ModelLarch, 2, 1, 5, ModelCedar, 99, DisplayInit},
        {"Birch", ModelNone, 5, 1, 0, ModelBirch, 99, DisplayInit},
        {"unlisted, none selected", ModelNone, 1, 0, 0, ModelNone, 99, DisplayInit},
        {"unlisted, Larch selected", ModelLarch, 1, 0, 0, ModelLarch, 0, LarchInit},
    };
    // The cases share one jig, so each first puts back every value the report is expected to
    // change.
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetSelectedModel(jig, c.modelBefore);
        // A mark no case reports. Where 99 is still there afterwards, the report left the version
        // alone; a Larch 2.03 stores 2 * 100 + 3 = 203, and version 0.0 with the Larch selected
        // stores 0.
        jig.Rxfunc.LarchVersionNumber = 99;
        // Differs from 7, so the check below proves that the report itself sets the level, to the
        // value the Contrast command carries.
        jig.Rxfunc.LcdContrastLevel = 12;
        // Two non-zero cells, so that the zeros expected below can come only from the report
        // clearing the table.
        jig.Dat.KeyResults[5] = 2;
        jig.Dat.KeyResults[39] = 1;
        // Stands for an old read result: it must give way to the default caption when the Larch
        // ends up selected and stay untouched otherwise.
        view.captions[{ModelLarch, "TLarch_Label_ReadResult"}] = "OK";

        DeliverMessage(jig, 181, {c.type, c.major, c.minor});

        EXPECT_EQ(jig.Dat.SelectedModel, c.modelAfter);
        EXPECT_EQ(jig.Rxfunc.LarchVersionNumber, c.larchVersion);
        EXPECT_EQ(jig.Rxfunc.LcdContrastLevel, 7);
        EXPECT_EQ(jig.Dat.KeyResults[5], 0);
        EXPECT_EQ(jig.Dat.KeyResults[39], 0);
        EXPECT_EQ(TakeCommands(jig), c.sent);
        EXPECT_EQ(view.Caption(ModelLarch, "TLarch_Label_ReadResult"),
                  c.modelAfter == ModelLarch ? "Read Result" : "OK");
    }
}

TEST_F(Decoders, IdentityReportBringsThePanelForwardAndSetsItsButton) {
    struct Case {
        int modelBefore;
        uint8_t type;
        std::vector<std::string> calls;
        FrameFormat format;
        int32_t modelAfter;
    };
    // A listed type shows its panel and then presses its button. An unlisted type shows no panel
    // and keeps the selected model, pressing that model's button again, or nothing when no model
    // is selected.
    const Case cases[] = {
        {ModelAspen, 3, {"Show 4", "Button 4"}, FrameFormat::Long, ModelLarch},
        {ModelNone, 2, {"Show 3", "Button 3"}, FrameFormat::Long, ModelCedar},
        {ModelNone, 5, {"Show 2", "Button 2"}, FrameFormat::Long, ModelBirch},
        {ModelNone, 1, {}, FrameFormat::Long, ModelNone},
        {ModelAspen, 1, {"Button 1"}, FrameFormat::Head, ModelAspen},
        {ModelLarch, 9, {"Button 4"}, FrameFormat::Long, ModelLarch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.modelBefore << " then type " << int(c.type));
        SetSelectedModel(jig, c.modelBefore);
        // Drops whatever was recorded up to here, so that the lists below hold only what the
        // report caused.
        view.TakeCalls();
        DeliverMessage(jig, 181, {c.type, 1, 0});
        // Besides, the key table is reset and every panel shows it at once.
        std::vector<std::string> calls = view.TakeCalls(), repaints;
        // The predicate also collects what it removes, so the repaints are checked apart and their
        // place among the Show and Button calls does not matter.
        std::erase_if(calls, [&](const std::string& call) {
            if (!call.starts_with("Repaint")) return false;
            repaints.push_back(call);
            return true;
        });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(repaints, (std::vector<std::string>{"Repaint 1", "Repaint 2", "Repaint 3", "Repaint 4"}));
        // The frame format follows the model: an Aspen replaced by a Larch goes from Head to Long,
        // while an unlisted type leaves Head in place.
        EXPECT_EQ(jig.ComLvl00.Format->Format, c.format);
        EXPECT_EQ(jig.Dat.SelectedModel, c.modelAfter);
    }
}

TEST_F(Decoders, IdentityReportShowsTheVersionOnThePanel) {
    DeliverMessage(jig, 181, {3, 2, 3});
    // The Larch's minor number is padded to two digits, so 2 and 3 give V2.03; the Cedar's is not,
    // so 1 and 5 give V1.5.
    EXPECT_EQ(view.Caption(ModelLarch, "TLarch_Lbl_Version"), "Version: V2.03 ");
    DeliverMessage(jig, 181, {2, 1, 5});
    EXPECT_EQ(view.Caption(ModelCedar, "TCedar_Lbl_Version"), "Version: V1.5 ");
    EXPECT_EQ(view.Caption(ModelLarch, "TLarch_Lbl_Version"), "Version: V2.03 ");
    DeliverMessage(jig, 181, {2, 12, 34});
    EXPECT_EQ(view.Caption(ModelCedar, "TCedar_Lbl_Version"), "Version: V12.34 ");
    // Still 2 * 100 + 3 from the first report: the two Cedar reports did not touch it.
    EXPECT_EQ(jig.Rxfunc.LarchVersionNumber, 203);
}

TEST_F(Decoders, VolumeReportLightsTheLarchKnobWhateverTheModel) {
    struct Case {
        uint8_t volume;
        const char* label;
        const char* sent;
    };
    // The number is right-aligned in four places after the word, so the text sent has the same
    // length for 0 and for 255, while the panel's label gets the bare digits.
    const Case cases[] = {{0, "0", "Text(1,1,\"Volume   0\")"},
                          {5, "5", "Text(1,1,\"Volume   5\")"},
                          {255, "255", "Text(1,1,\"Volume 255\")"}};
    SetSelectedModel(jig, ModelCedar);
    for (const Case& c : cases) {
        // Cell and shape are put back each time, so every report has to set them anew, zero volume
        // included.
        jig.Dat.KeyResults[26] = 0;
        view.shapes[{ModelLarch, "Shape25"}] = clWhite;
        // The counter runs on through the whole test, so only its growth by one per report is
        // checked.
        const int changes = view.tableChanges;
        DeliverMessage(jig, 59, {c.volume});
        EXPECT_EQ(view.Caption(ModelLarch, "TLarch_Lbl_Volume"), c.label);
        EXPECT_EQ(jig.Dat.KeyResults[26], 2);
        EXPECT_EQ(view.tableChanges, changes + 1);
        EXPECT_EQ(view.Shape(ModelLarch, "Shape25"), clGreen);
        EXPECT_EQ(TakeCommands(jig), Commands{c.sent});
    }
}

TEST_F(Decoders, ReadResultShowsAtMostSixteenBytesOnTheLarchOnly) {
    SetSelectedModel(jig, ModelLarch);
    const auto label = [this] { return view.Caption(ModelLarch, "TLarch_Label_ReadResult"); };

    // Twenty letters, of which the first sixteen, A to P, are shown.
    DeliverMessage(jig, 184, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                              'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'});
    EXPECT_EQ(label(), "ABCDEFGHIJKLMNOP");
    // An empty payload is a valid result and clears the label rather than leaving the old text.
    DeliverMessage(jig, 184, {});
    EXPECT_EQ(label(), "");
    DeliverMessage(jig, 184, {'O', 'K', 0, 'X'});
    EXPECT_EQ(label(), "OK") << "a zero byte ends the text";
    DeliverMessage(jig, 184, {'<', 'b', '>', 0xE9});
    EXPECT_EQ(label(), "<b>\xE9") << "bytes passed on as they are";

    SetSelectedModel(jig, ModelCedar);
    DeliverMessage(jig, 184, {'N', 'O'});
    // With the Cedar selected the report is ignored, so the label keeps the text of the last one
    // that counted.
    EXPECT_EQ(label(), "<b>\xE9");
    EXPECT_TRUE(TakeCommands(jig).empty());
}

TEST_F(Decoders, ClearRepaintsEveryPanelWhiteAtOnce) {
    SetSelectedModel(jig, ModelLarch);
    // Press and release turn cell 5 green; the press alone of code 13 below leaves that cell red.
    DeliverKeyReport(jig, 5, 0);
    DeliverKeyReport(jig, 5, 1);
    DeliverKeyReport(jig, 13, 0);
    // Without a coloured cell beforehand, the all-white check further down would prove nothing.
    ASSERT_EQ(view.Painted(ModelLarch)[5], clGreen);

    view.TakeCalls();
    ResetKeyResults(jig);
    EXPECT_EQ(view.TakeCalls(),
              (std::vector<std::string>{"Repaint 1", "Repaint 2", "Repaint 3", "Repaint 4"}));
    // White on white: this is simply the table with no coloured cell.
    EXPECT_EQ(view.Painted(ModelLarch), RecordingPanelView::OnlyCell(0, clWhite));
    // A repaint colours every cell from the stored results, so cells 5 and 13 staying white shows
    // that the table was cleared and not just the picture.
    DeliverKeyReport(jig, 7, 0);
    EXPECT_EQ(view.Painted(ModelLarch), RecordingPanelView::OnlyCell(7, clRed));
}

TEST_F(Decoders, KeyReportOutsideTheTableStoresAndPaintsNothingButIsStillEchoed) {
    SetSelectedModel(jig, ModelLarch);
    // A release with no press before it is enough to turn the cell green, as the last check relies
    // on.
    DeliverKeyReport(jig, 3, 1);
    TakeCommands(jig);
    // A copy of the whole data unit, compared cell by cell after the bad reports.
    const TDatUnit before = jig.Dat;

    // Two codes beyond the table, then two states that are neither 0 for press nor 1 for release
    // on a valid key; none of the four is echoed.
    DeliverKeyReport(jig, 40, 0);
    DeliverKeyReport(jig, 255, 0);
    DeliverKeyReport(jig, 3, 3);
    DeliverKeyReport(jig, 3, 255);
    EXPECT_TRUE(TakeCommands(jig).empty());
    // The echo of a release does not depend on the code: it blanks the text and sends the two
    // captions again.
    DeliverKeyReport(jig, 200, 1);
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Text(1,1,\" \")", "Text(1,7,\"       BkLight\")", "Text(1,5,\"           LCD\")"}));

    for (int cell = 0; cell < KeyResultCells; ++cell)
        EXPECT_EQ(jig.Dat.KeyResults[cell], before.KeyResults[cell]);
    EXPECT_EQ(view.Painted(ModelLarch), RecordingPanelView::OnlyCell(3, clGreen));
}

TEST_F(Decoders, EachKeyDecoderRepaintsItsOwnPanelAndItsOwnShapes) {
    SetSelectedModel(jig, ModelCedar);
    DeliverKeyReport(jig, 5, 0);
    EXPECT_EQ(view.TakeCalls(), std::vector<std::string>{"Repaint 3"});
    EXPECT_EQ(view.Shape(ModelCedar, "Shape3"), clGray) << "the ON/OFF key is judged by the jig's LED";

    SetSelectedModel(jig, ModelBirch);
    DeliverKeyReport(jig, 13, 0);
    // The list also covers the change of model just above, which by itself asks nothing of the
    // panels.
    EXPECT_EQ(view.TakeCalls(), std::vector<std::string>{"Repaint 2"});

    SetSelectedModel(jig, ModelLarch);
    // The LED shape follows the key directly, green while code 17 is held and white after its
    // release, unlike the cells, which go red and then green.
    DeliverKeyReport(jig, 17, 0);
    EXPECT_EQ(view.Shape(ModelLarch, "TLarch_Shape_LED"), clGreen);
    DeliverKeyReport(jig, 17, 1);
    EXPECT_EQ(view.Shape(ModelLarch, "TLarch_Shape_LED"), clWhite);
    EXPECT_EQ(view.TakeCalls(), (std::vector<std::string>{"Repaint 4", "Repaint 4"}));

    // The head's digit lights while push-to-talk (code 2, cell 21) is held.
    SetSelectedModel(jig, ModelAspen);
    const char* segments[] = {"Shape2",  "Shape6",  "Shape7",  "Shape8",
                              "Shape10", "Shape11", "Shape13", "Shape15"};
    // The high bit marks a press: 0x82 is 0x80 plus code 2, and 0x02 below is the release of the
    // same key.
    DeliverHeadKey(jig, 0x82);
    EXPECT_EQ(view.TakeCalls(), std::vector<std::string>{"Repaint 1"});
    EXPECT_EQ(view.Painted(ModelAspen)[21], clRed);
    for (const char* segment : segments)
        EXPECT_EQ(view.Shape(ModelAspen, segment), clRed) << segment;
    DeliverHeadKey(jig, 0x02);
    for (const char* segment : segments)
        EXPECT_EQ(view.Shape(ModelAspen, segment), clWhite) << segment;
}

TEST_F(Decoders, ControlFlagsOperationsKeepTheOtherBitsAndSendTheNewValue) {
    struct Step {
        void (*op)(TDecoderJig&);
        uint8_t flags;
    };
    // The steps build on each other from flags of zero. The front microphone sets 0x0C and the
    // rear clears it; speaker off sets 0x10 and speaker on clears it, so 0x0C becomes 0x1C and
    // then 0x10.
    const Step steps[] = {{SelectFrontMicrophone, 0x0C}, {SpeakerOff, 0x1C}, {SelectRearMicrophone, 0x10},
                          {SelectFrontMicrophone, 0x1C}, {SpeakerOn, 0x0C},  {SelectRearMicrophone, 0x00}};
    for (const Step& s : steps) {
        s.op(jig);
        EXPECT_EQ(jig.Rxfunc.ControlFlags, s.flags);
        // The command carries the value in decimal, so 0x1C goes out as Flags(28).
        EXPECT_EQ(TakeCommands(jig), Commands{"Flags(" + std::to_string(s.flags) + ")"});
    }
}

TEST(SelectedModel, ChoosesTheFrameFormatAndTheKeyDecoder) {
    struct Case {
        int32_t model;
        FrameFormat format;
        const char* echoOfKey13; // what the model's key decoder echoes for a press of code 13
    };
    // The null rows have no decoder for this report: the Aspen sends its keys in head frames, and
    // neither no model nor the unlisted code 7 has one.
    const Case cases[] = {{ModelAspen, FrameFormat::Head, nullptr}, {ModelBirch, FrameFormat::Long, "KEY F1"},
                          {ModelCedar, FrameFormat::Long, "Key M"}, {ModelLarch, FrameFormat::Long, "Key F1"},
                          {ModelNone, FrameFormat::Long, nullptr},  {7, FrameFormat::Long, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // A fresh jig for each case, so that no decoder or format is left from the case before.
        TDecoderJig jig;
        SetSelectedModel(jig, c.model);
        EXPECT_EQ(jig.Dat.SelectedModel, c.model);
        EXPECT_EQ(jig.ComLvl00.Format->Format, c.format);
        const uint8_t press[] = {13, 0};
        // Calls the installed decoder directly, without the message layer, with code 13 and state
        // 0 for a press.
        jig.RxDecoders().RxKeyReport(press);
        EXPECT_EQ(jig.Dat.KeyResults[13], c.echoOfKey13 ? 1 : 0);
        const Commands sent = TakeCommands(jig);
        if (!c.echoOfKey13) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_FALSE(sent.empty());
        // The comparison is case-sensitive, which is what tells the Birch's echo from the Larch's.
        EXPECT_NE(sent.front().find(c.echoOfKey13), std::string::npos) << sent.front();
    }
}
} // namespace
