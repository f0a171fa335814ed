// The decoders every model shares: identity and version, volume, memory read result, and the
// key result table behind every panel.
#include "PanelFixture.h"
#include "panels/SelectedModel.h"

#include <QLabel>

namespace {
// One identity report with the state before it and the state and commands expected after it. The
// three bytes are sent as type, major and minor.
struct IdentityCase {
    const char* name;
    int modelBefore;
    uint8_t type, major, minor;
    int modelAfter;
    int larchVersion; // expected LarchVersionNumber, which starts at 99 here
    Commands sent;
};

const Commands DisplayInit = {"Lcd(0,1,0,16)", "Contrast(7)"};
// A Larch gets the common start, LCD off and contrast 7, followed by its two captions.
const Commands LarchInit = {"Lcd(0,1,0,16)", "Contrast(7)", "Text(1,7,\"       BkLight\")",
                            "Text(1,5,\"           LCD\")"};
} // namespace

TEST_F(PanelTest, IdentityReportSelectsTheModelAndInitialisesTheUnit) {
    // The Larch version is kept as major times 100 plus minor, so 2.03 becomes 203. Other models
    // leave the 99 untouched. An unlisted type keeps the model already chosen, and the rest
    // follows from that model: with the Larch selected, 0.0 is stored as 0 and the Larch captions
    // are sent.
    const IdentityCase cases[] = {
        {"Larch 2.03", ModelNone, 3, 2, 3, ModelLarch, 203, LarchInit},
        {"Larch 2.02", ModelCedar, 3, 2, 2, ModelLarch, 202, LarchInit},
        {"Cedar 1.5", ModelLarch, 2, 1, 5, ModelCedar, 99, DisplayInit},
        {"Birch", ModelNone, 5, 1, 0, ModelBirch, 99, DisplayInit},
        {"unlisted, none selected", ModelNone, 1, 0, 0, ModelNone, 99, DisplayInit},
        {"unlisted, Larch selected", ModelLarch, 1, 0, 0, ModelLarch, 0, LarchInit},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetSelectedModel(c.modelBefore);
        Rxfunc.LarchVersionNumber = 99;
        // The contrast, two cells including the last one of the table, and the label are put out
        // of their start state, so that a reset left out would show.
        Rxfunc.LcdContrastLevel = 12;
        Dat.KeyResults[5] = 2;
        Dat.KeyResults[39] = 1;
        Larch->TLarch_Label_ReadResult->setText("OK");

        Deliver(181, {c.type, c.major, c.minor});

        EXPECT_EQ(Dat.SelectedModel, c.modelAfter);
        EXPECT_EQ(Rxfunc.LarchVersionNumber, c.larchVersion);
        EXPECT_EQ(Rxfunc.LcdContrastLevel, 7);
        EXPECT_EQ(Dat.KeyResults[5], 0);
        EXPECT_EQ(Dat.KeyResults[39], 0);
        EXPECT_EQ(TakeCommands(), c.sent);
        // The caption comes back only if the Larch is the model after the report; otherwise the
        // old "OK" stays.
        EXPECT_EQ(Larch->TLarch_Label_ReadResult->text(), c.modelAfter == ModelLarch ? "Read Result" : "OK");
    }
}

TEST_F(PanelTest, IdentityReportShowsTheVersionOnThePanel) {
    // The Larch pads the minor number to two digits, V2.03, while the Cedar prints it as it is,
    // V1.5.
    Deliver(181, {3, 2, 3});
    EXPECT_EQ(Larch->TLarch_Lbl_Version->text(), "Version: V2.03 ");
    Deliver(181, {2, 1, 5});
    EXPECT_EQ(Cedar->TCedar_Lbl_Version->text(), "Version: V1.5 ");
    EXPECT_EQ(Larch->TLarch_Lbl_Version->text(), "Version: V2.03 ");
    Deliver(181, {2, 12, 34});
    EXPECT_EQ(Cedar->TCedar_Lbl_Version->text(), "Version: V12.34 ");
    // The two Cedar reports have changed neither the Larch's label nor its stored version.
    EXPECT_EQ(Rxfunc.LarchVersionNumber, 203);
}

TEST_F(PanelTest, VolumeReportLightsTheLarchKnobWhateverTheModel) {
    struct Case {
        uint8_t volume;
        const char* label;
        const char* sent;
    };
    // The unit's display gets the number right-aligned in three places, so a shorter one covers
    // the digits of a longer one. The panel's label has no padding.
    const Case cases[] = {{0, "0", "Text(1,1,\"Volume   0\")"},
                          {5, "5", "Text(1,1,\"Volume   5\")"},
                          {255, "255", "Text(1,1,\"Volume 255\")"}};
    SetSelectedModel(ModelCedar);
    for (const Case& c : cases) {
        // Cell and shape are put back for each row, so that each report has to colour the knob
        // itself. One report stores 2, as a key release would.
        Dat.KeyResults[26] = 0;
        Larch->Shape25->setBrushColor(clWhite);
        Deliver(59, {c.volume});
        EXPECT_EQ(Larch->TLarch_Lbl_Volume->text(), c.label);
        EXPECT_EQ(Dat.KeyResults[26], 2);
        EXPECT_EQ(Larch->Shape25->brushColor(), clGreen);
        EXPECT_EQ(TakeCommands(), Commands{c.sent});
    }
}

TEST_F(PanelTest, ReadResultShowsAtMostSixteenBytesOnTheLarchOnly) {
    SetSelectedModel(ModelLarch);
    QLabel* label = Larch->TLarch_Label_ReadResult;

    // Twenty bytes arrive and the text stops after the sixteenth, P.
    Deliver(184, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                  'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'});
    EXPECT_EQ(label->text(), "ABCDEFGHIJKLMNOP");
    Deliver(184, {});
    EXPECT_EQ(label->text(), "");
    Deliver(184, {'O', 'K', 0, 'X'});
    EXPECT_EQ(label->text(), "OK") << "a zero byte ends the text";
    Deliver(184, {'<', 'b', '>', 0xE9});
    EXPECT_EQ(label->text(), QString::fromLatin1("<b>\xE9")) << "bytes shown as they are, not as markup";

    SetSelectedModel(ModelCedar);
    // With the Cedar selected the report is dropped, and the label keeps the text from before.
    Deliver(184, {'N', 'O'});
    EXPECT_EQ(label->text(), QString::fromLatin1("<b>\xE9"));
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(PanelTest, AfterClearTheNextKeyReportRepaintsEveryOtherKeyWhite) {
    SetSelectedModel(ModelLarch);
    Key(5, 0);
    Key(5, 1);
    Key(13, 0);
    ASSERT_EQ(Larch->Shape15->brushColor(), clGreen);

    // Clearing empties the cells without touching the shapes. The next report paints every shape
    // from its cell, so key 5 loses its green and key 13 its red, and key 7 alone is coloured.
    ResetKeyResults();
    EXPECT_EQ(Larch->Shape15->brushColor(), clGreen) << "Clear itself repaints nothing";
    Key(7, 0);
    EXPECT_EQ(Colours(Larch->KeyShapes), OnlyCell(Larch->KeyShapes, 7, clRed));
}

TEST_F(PanelTest, KeyReportOutsideTheTableStoresAndPaintsNothingButIsStillEchoed) {
    SetSelectedModel(ModelLarch);
    Key(3, 1);
    TakeCommands();
    const TDatUnit before = Dat;

    // The table has 40 cells, 0 to 39, so key 40 is the first one outside. States 3 and 255 are
    // refused as well, though key 3 is a valid key.
    Key(40, 0);
    Key(255, 0);
    Key(3, 3);
    Key(3, 255);
    EXPECT_TRUE(TakeCommands().empty());
    // A release sends its blank and the two captions without looking at the key number, so even
    // key 200 gets them.
    Key(200, 1);
    EXPECT_EQ(TakeCommands(),
              (Commands{"Text(1,1,\" \")", "Text(1,7,\"       BkLight\")", "Text(1,5,\"           LCD\")"}));

    for (int cell = 0; cell < KeyResultCells; ++cell)
        EXPECT_EQ(Dat.KeyResults[cell], before.KeyResults[cell]);
    EXPECT_EQ(Colours(Larch->KeyShapes), OnlyCell(Larch->KeyShapes, 3, clGreen));
}

TEST_F(PanelTest, ControlFlagsOperationsKeepTheOtherBitsAndSendTheNewValue) {
    struct Step {
        void (*op)();
        uint8_t flags;
    };
    // Each row starts from the flags the row before left. The front microphone sets 0x0C, the rear
    // one clears it, and the speaker is off while 0x10 is set. SpeakerOff after the front
    // microphone therefore gives 0x1C, and the rear microphone then leaves 0x10.
    const Step steps[] = {{SelectFrontMicrophone, 0x0C}, {SpeakerOff, 0x1C}, {SelectRearMicrophone, 0x10},
                          {SelectFrontMicrophone, 0x1C}, {SpeakerOn, 0x0C},  {SelectRearMicrophone, 0x00}};
    for (const Step& s : steps) {
        s.op();
        EXPECT_EQ(Rxfunc.ControlFlags, s.flags);
        EXPECT_EQ(TakeCommands(), Commands{"Flags(" + std::to_string(s.flags) + ")"});
    }
}
