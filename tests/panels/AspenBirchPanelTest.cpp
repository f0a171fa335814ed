// The Aspen panel's head key decoder and the Birch panel's key decoder.
#include "PanelFixture.h"
#include "decoders/SelectedModel.h"

// Sends head key bytes and Birch key reports through the message dispatch and compares the full
// list of commands each one queues, together with the result cells and shape colours. In a head
// byte, bit 7 set means pressed and the low bits give the key: 0xA3 is key 3 pressed, which is
// Select in cell 11. Results are reset before each Aspen byte, so any shape other than the
// reported one must be white. The Birch cases run one after another on the same jig.
TEST_F(PanelTest, AspenKeyByteLightsItsKeyAndDrivesTheHeadDigit) {
    struct Case {
        uint8_t keyByte;
        int cell, value;
        TColor digit;
        Commands sent;
    };
    const Case cases[] = {
        {0x82, 21, 1, clRed, {"Head(255,12)"}}, // push-to-talk pressed: 8 and the point
        {0x02, 21, 2, clWhite, {"Head(0,0)"}},  // released: the head blanks
        {0x80, 20, 1, clWhite, {"Head(91,4)"}}, // Down: 2
        {0xA3, 11, 1, clWhite, {"Head(6,4)"}},  // Select: 1; bits 5 and 6 are not looked at
        {0xE3, 11, 1, clWhite, {"Head(6,4)"}},
        {0x81, 19, 1, clWhite, {"Head(79,4)"}},  // Up: 3
        {0x84, 26, 1, clWhite, {"Head(102,8)"}}, // On/Off: 4
        {0x85, 22, 1, clWhite, {"Head(28,4)"}},  // cradle: u
        {0x07, 0, 2, clWhite, {"Head(0,0)"}},    // no such key, released
        {0x9F, 0, 1, clWhite, {}},               // no such key, pressed
    };
    SetSelectedModel(jig, ModelAspen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyByte);
        ResetKeyResults(jig);
        HeadKey(c.keyByte);
        EXPECT_EQ(jig.Dat.KeyResults[c.cell], c.value);
        EXPECT_EQ(Colours(Aspen->KeyShapes),
                  OnlyCell(Aspen->KeyShapes, c.cell, c.value == 1 ? clRed : clGreen));
        for (TShape* segment : Aspen->DigitShapes)
            EXPECT_EQ(segment->brushColor(), c.digit);
        EXPECT_EQ(TakeCommands(jig), c.sent);
    }
}

// The digit's colour follows the latest report, while the key shapes follow their cells. Select
// arriving before push-to-talk is released therefore whitens the digit and leaves both keys red.
TEST_F(PanelTest, AspenDigitLightsExactlyWhilePushToTalkIsHeld) {
    HeadKey(0x82);
    EXPECT_EQ(Aspen->Shape15->brushColor(), clRed);
    HeadKey(0x83);
    EXPECT_EQ(Aspen->Shape15->brushColor(), clWhite) << "any other key report blanks it";
    EXPECT_EQ(Aspen->Shape12->brushColor(), clRed) << "push-to-talk still shown held";
    EXPECT_EQ(Aspen->Shape3->brushColor(), clRed);
}

TEST_F(PanelTest, BirchKeysEchoAtTheTopLeftAndF1F2TestTheMicrophone) {
    struct Case {
        int key, state;
        Commands sent;
    };
    // F2 sends its name and then seven Lcd commands that differ in their first argument, 0 to 6.
    Commands f2 = {"Text(0,0,\"KEY F2\")"};
    for (int p = 0; p <= 6; ++p)
        f2.push_back("Lcd(" + std::to_string(p) + ",0,1,15,65535)");
    // State 0 is a press and 1 a release. The blank is six spaces, as wide as a name such as "KEY
    // F1", so it covers the echo. Key 5 echoes nothing when pressed, yet its release still blanks.
    const Case cases[] = {
        {13, 0, {"Text(0,0,\"KEY F1\")", "Text(0,0,\"BKLITE\")", "Flags(1)"}},
        {13, 1, {"Text(0,0,\"      \")", "Flags(0)"}},
        {14, 0, f2},
        {14, 1, {"Text(0,0,\"      \")"}},
        {21, 0, {"Text(0,0,\"PTT ON\")"}},
        {28, 0, {"Text(0,0,\"VOL DN\")"}},
        {5, 0, {}},
        {5, 1, {"Text(0,0,\"      \")"}},
    };
    SetSelectedModel(jig, ModelBirch);
    for (const Case& c : cases) {
        Key(c.key, c.state);
        EXPECT_EQ(TakeCommands(jig), c.sent) << c.key << "/" << c.state;
    }
    EXPECT_EQ(jig.Rxfunc.ControlFlags, 0) << "the backlight does not go through ControlFlags";
}

TEST_F(PanelTest, BirchShapesFollowTheirCellsAndKeysWithoutAShapeShowNothing) {
    SetSelectedModel(jig, ModelBirch);
    Key(5, 0);
    EXPECT_EQ(jig.Dat.KeyResults[5], 1);
    // No shape shows cell -1 in the colour given, so this expects every key shape white although
    // cell 5 is set.
    EXPECT_EQ(Colours(Birch->KeyShapes), OnlyCell(Birch->KeyShapes, -1, clWhite));
    Key(24, 0);
    Key(24, 1);
    Key(27, 0);
    EXPECT_EQ(Birch->Shape8->brushColor(), clGreen);
    EXPECT_EQ(Birch->Shape10->brushColor(), clRed);
    EXPECT_EQ(Birch->Shape2->brushColor(), clWhite) << "the display is never recoloured";
}
