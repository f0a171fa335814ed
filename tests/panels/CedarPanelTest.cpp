// The Cedar panel: its key decoder with the character viewer, the contrast track bar and the
// viewer's check box.
#include "PanelFixture.h"
#include "decoders/SelectedModel.h"

#include <QCheckBox>
#include <QSlider>

namespace {
// Checks the Cedar panel in both directions: key reports that become echo text and handset
// commands, and widgets whose handlers queue commands of their own. A key report with state 0 is a
// press and with 1 a release. The decoder keeps its flags, character digits, viewer counter and
// contrast level in jig.Rxfunc between reports, so several case tables are sequences whose order
// matters. Each check takes the queued commands, leaving the next one to see its own.
const char* const Blank = "Text(0,1,\" \")";
// Ends most releases. The keys 1, 2, 3, 23 and 24 do without it.
const char* const LcdOff = "Lcd(0,1,0,16)";

class CedarPanelTest : public PanelTest {
  protected:
    // The base constructor has built the panels by now, so the model is selected with all of them
    // in place.
    CedarPanelTest() { SetSelectedModel(jig, ModelCedar); }
};
} // namespace

TEST_F(CedarPanelTest, KeysEchoTheirNameAndTestTheHandsetWhilePressed) {
    struct Case {
        int key;
        Commands sent;
    };
    // The flags carry over from row to row: key 0 sends 16, key * adds 12 to make 28, and key #
    // takes the 12 off again. Likewise FCN raises the contrast from 7 to 8 and SEL brings it back
    // to 7.
    const Case cases[] = {
        {0, {"Text(0,1,\"Key 0\")", "Text(0,0,\"Speaker Off\")", "Flags(16)"}},
        {10, {"Text(0,1,\"Key *\")", "Text(0,0,\"Front Mic\")", "Flags(28)"}},
        {11, {"Text(0,1,\"Key #\")", "Text(0,0,\"Rear Mic\")", "Flags(16)"}},
        {13, {"Text(0,1,\"Key M\")", "Text(0,0,\"BkLight On\")", "Flags(1)"}},
        {14,
         {"Text(0,1,\"Key SQR\")", "Text(0,0,\"LCD\")", "Lcd(0,0,1,0)", "Lcd(0,0,1,1)", "Lcd(0,0,1,2)",
          "Lcd(0,0,1,3)", "Lcd(0,0,1,4)", "Lcd(4,0,1,5)", "Lcd(6,0,1,6)", "Lcd(8,0,1,7)", "Lcd(10,0,1,8)"}},
        {15, {"Text(0,1,\"Key FCN\")", "Text(0,0,\"Contrast Up\")", "Contrast(8)"}},
        {16, {"Text(0,1,\"Key SEL\")", "Text(0,0,\"Contrast Dn\")", "Contrast(7)"}},
        {21, {"Text(0,1,\"Key PTT \")", "Text(0,0,\"Red LED On\")", "Leds(1)"}},
        {17, {"Text(0,1,\"Key SND\")"}},
        {22, {"Text(0,1,\"Key HOOK\")"}},
        {26, {"Text(0,1,\"Key ON/OFF\")"}},
        {12, {}},
        {19, {}},
        {25, {}},
        {27, {}},
    };
    for (const Case& c : cases) {
        Key(c.key, 0);
        EXPECT_EQ(TakeCommands(jig), c.sent) << c.key;
    }
}

TEST_F(CedarPanelTest, EveryReleaseSendsItsCommands) {
    struct Case {
        int key;
        Commands sent;
    };
    // 0x1C is 16 + 8 + 4, so releasing key 0 clears the 16 and sends 12. Starting from zero would
    // not show that the other bits survive.
    jig.Rxfunc.ControlFlags = 0x1C;
    const Case cases[] = {
        {0, {Blank, "Flags(12)", LcdOff}},
        {1, {Blank}},
        {2, {Blank}},
        {3, {Blank}},
        {23, {Blank}},
        {24, {Blank}},
        {13, {Blank, "Flags(0)", LcdOff}},
        {14, {Blank, LcdOff, "Lcd(0,1,0,0)", "Lcd(0,1,0,1)", "Lcd(0,1,0,2)", "Lcd(0,1,0,3)", "Lcd(0,1,0,4)"}},
        {21, {Blank, "Leds(0)", LcdOff}},
        {5, {Blank, LcdOff}},
        {26, {Blank, LcdOff}},
        {45, {Blank, LcdOff}},
    };
    Cedar->TCedar_CheckBox_CharSet->click(); // releasing 1, 2, 3 still sends no element command
    for (const Case& c : cases) {
        Key(c.key, 1);
        EXPECT_EQ(TakeCommands(jig), c.sent) << c.key;
    }
}

TEST_F(CedarPanelTest, KeyOneShowsACharacterCodeOnlyWithTheViewerTicked) {
    Key(1, 0);
    EXPECT_EQ(TakeCommands(jig), (Commands{"Text(0,1,\"Key 1\")", "Text(0,0,\" \")"}));
    EXPECT_EQ(jig.Rxfunc.CharCodeDigits[0], 0);

    Cedar->TCedar_CheckBox_CharSet->click();
    EXPECT_EQ(jig.Rxfunc.CharSetView, 1);
    EXPECT_TRUE(TakeCommands(jig).empty());
    // Each key steps one hexadecimal digit of the code: key 1 makes it 0x100 (256), key 2 makes it
    // 0x110 (272), and key 3 further down makes it 0x111 (273).
    Key(1, 0);
    Key(2, 0);
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Text(0,1,\"Key 1\")", "Lcd(0,0,1,15,256)", "Text(4,0,\"100h\")",
                        "Text(0,1,\"Key 2\")", "Lcd(0,0,1,15,272)", "Text(4,0,\"110h\")"}));

    Cedar->TCedar_CheckBox_CharSet->click();
    EXPECT_EQ(jig.Rxfunc.CharSetView, 0);
    Cedar->TCedar_CheckBox_CharSet->click();
    Key(3, 0);
    EXPECT_EQ(TakeCommands(jig), (Commands{"Text(0,1,\"Key 3\")", "Lcd(0,0,1,15,273)", "Text(4,0,\"111h\")"}))
        << "the digits keep their values while the box is clear";
}

TEST_F(CedarPanelTest, KeyThreeSixteenTimesRunsThroughEveryDigitAndBackToZero) {
    Cedar->TCedar_CheckBox_CharSet->click();
    const char* shown[] = {"1h", "2h", "3h", "4h", "5h", "6h", "7h", "8h",
                           "9h", "ah", "bh", "ch", "dh", "eh", "fh", "0h"};
    for (int i = 0; i < 16; ++i) {
        Key(3, 0);
        // The sixteenth press gives 0 and not 0x10: the digit wraps without carrying into the one
        // that key 2 steps.
        const int code = (i + 1) % 16;
        EXPECT_EQ(TakeCommands(jig),
                  (Commands{"Text(0,1,\"Key 3\")", "Lcd(0,0,1,15," + std::to_string(code) + ")",
                            "Text(4,0,\"" + std::string(shown[i]) + "\")"}));
    }
}

TEST_F(CedarPanelTest, UpAndDownStepTheCharacterViewerAroundItsEnds) {
    struct Case {
        int counterBefore, key;
        const char* name;
        const char* shown; // the text at column 0, row 0
        int counterAfter;
    };
    const Case cases[] = {
        {255, 23, "Key UP", "0h ", 0},
        {0, 24, "Key DOWN", "ffh \\xFF", 255},
        {64, 23, "Key UP", "41h A", 65},
        {10, 24, "Key DOWN", "9h \\x09", 9},
    };
    for (const Case& c : cases) {
        // Setting the counter directly makes each row independent of the one before. It stays
        // within one byte: up from 255 gives 0, and down from 0 gives 255.
        jig.Rxfunc.CharSetCounter = c.counterBefore;
        Key(c.key, 0);
        EXPECT_EQ(TakeCommands(jig), (Commands{"Text(0,1,\"" + std::string(c.name) + "\")",
                                               "Text(0,0,\"" + std::string(c.shown) + "\")"}));
        EXPECT_EQ(jig.Rxfunc.CharSetCounter, c.counterAfter);
    }
}

TEST_F(CedarPanelTest, TrackBarSendsItsPositionAndFcnStopsAtFifteen) {
    // QSlider signals only a real change of value, so the position set here must differ from the
    // one the bar already has.
    Cedar->TCedar_TrackBar_Contrast->setValue(15);
    EXPECT_EQ(TakeCommands(jig), Commands{"Contrast(15)"});
    EXPECT_EQ(jig.Rxfunc.LcdContrastLevel, 7) << "the track bar leaves the keys' level alone";

    // At either end the level stays put but the key still sends it, so the unit gets Contrast(15)
    // or Contrast(0) again.
    jig.Rxfunc.LcdContrastLevel = 15;
    Key(15, 0);
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Text(0,1,\"Key FCN\")", "Text(0,0,\"Contrast Up\")", "Contrast(15)"}));
    jig.Rxfunc.LcdContrastLevel = 0;
    Key(16, 0);
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Text(0,1,\"Key SEL\")", "Text(0,0,\"Contrast Dn\")", "Contrast(0)"}));
}

TEST_F(CedarPanelTest, OnOffKeyLeavesItsShapeGreyAndTheOthersFollowTheirCells) {
    EXPECT_EQ(Cedar->Shape3->brushColor(), clWhite);
    Key(26, 0);
    EXPECT_EQ(jig.Dat.KeyResults[26], 1);
    EXPECT_EQ(Cedar->Shape3->brushColor(), clGray);
    // Shape3 is grey at this point, so an all-white list also shows that it is not among KeyShapes
    // and is coloured separately.
    EXPECT_EQ(Colours(Cedar->KeyShapes), OnlyCell(Cedar->KeyShapes, -1, clWhite));
    // A release with no press before it still paints its shape green, and that repaint must not
    // turn Shape3 white.
    Key(0, 1);
    EXPECT_EQ(Cedar->Shape22->brushColor(), clGreen);
    EXPECT_EQ(Cedar->Shape3->brushColor(), clGray);
    EXPECT_EQ(Cedar->Shape2->brushColor(), clWhite) << "the LCD is never recoloured";
}
