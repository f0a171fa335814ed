// The Larch panel: its key decoder and the controls that drive the unit.
#include "PanelFixture.h"
#include "decoders/SelectedModel.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {
// Exercises the Larch panel from three sides: key reports, clicks on its buttons and track bar,
// and received texts that end up in its labels. Commands are compared as complete lists in the
// order queued, so an extra or missing one fails the test. Keys and widgets drive the same unit
// but keep separate state: the contrast keys step a level the track bar neither reads nor moves,
// and a LED button stays down when a key turns the LED off. Flags and levels last from one report
// to the next within a test.
const char* const Blank = "Text(1,1,\" \")";
const char* const BkLight = "Text(1,7,\"       BkLight\")";
const char* const Lcd = "Text(1,5,\"           LCD\")";

// The five commands differ between showing and clearing in their third argument alone: f is 1 when
// key 1 goes down and 0 when it comes up.
Commands IconSet(int f) {
    const std::string s = std::to_string(f);
    return {"Lcd(0,6," + s + ",0)", "Lcd(24,6," + s + ",1)", "Lcd(0,4," + s + ",2)", "Lcd(24,4," + s + ",3)",
            "Lcd(24,2," + s + ",17)"};
}

// Takes the first list by value and appends to that copy, so the caller's lists stay as they were
// and calls can be nested.
Commands Join(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LarchPanelTest : public PanelTest {
  protected:
    // Selected once the base constructor has made the panels.
    LarchPanelTest() { SetSelectedModel(jig, ModelLarch); }
};
} // namespace

TEST_F(LarchPanelTest, EveryKeyPressedShowsItsNameAtColumnOneRowOne) {
    const char* names[] = {"Key 0",    "Key 1",      "Key 2",      "Key 3",      "Key 4",     "Key 5",
                           "Key 6",    "Key 7",      "Key 8",      "Key 9",      "Key *",     "Key #",
                           "Key F0",   "Key F1",     "Key F2",     "Key F3",     "Key F4",    "Key F5",
                           "Key F6",   "Key UP",     "Key DOWN",   "Key PTT ",   "Key HOOK",  "Key RIGHT ",
                           "Key LEFT", "Key MICKEY", "Key ON/OFF", "Key VOL_UP", "Key VOL_DN"};
    for (int key = 0; key < 29; ++key) {
        Key(key, 0);
        const Commands sent = TakeCommands(jig);
        // A fatal check, because sent[0] on an empty list would be undefined. Only the first
        // command is compared, since many keys send more after their name.
        ASSERT_FALSE(sent.empty()) << key;
        EXPECT_EQ(sent[0], "Text(1,1,\"" + std::string(names[key]) + "\")") << key;
    }
    // Numbers past the last named key, 28, send nothing at all when pressed.
    for (int key : {29, 35, 39}) {
        Key(key, 0);
        EXPECT_TRUE(TakeCommands(jig).empty()) << key;
    }
}

TEST_F(LarchPanelTest, KeysTestTheUnitWhilePressedAndUndoItOnRelease) {
    struct Case {
        int key, state;
        Commands sent;
    };
    // Every release here starts with the blank and ends by writing both function labels again;
    // what undoes the key's own test comes between. The flags run on through the rows: key *
    // leaves 12 set, and key # takes it back to 0 with no release in between.
    const Case cases[] = {
        {0, 0, {"Text(1,1,\"Key 0\")", "Text(1,0,\"Speaker Off\")", "Flags(16)"}},
        {0, 1, {Blank, "Flags(0)", "Lcd(0,1,0,16)", BkLight, Lcd}},
        {1, 0, Join({"Text(1,1,\"Key 1\")"}, IconSet(1))},
        {1, 1, Join(Join({Blank}, IconSet(0)), {BkLight, Lcd})},
        {10, 0, {"Text(1,1,\"Key *\")", "Text(1,0,\"VOX Mic \")", "Flags(12)"}},
        {11, 0, {"Text(1,1,\"Key #\")", "Text(1,0,\"PTT Mic \")", "Flags(0)"}},
        {13, 0, {"Text(1,1,\"Key F1\")", BkLight, "Flags(1)"}},
        {13, 1, {Blank, "Flags(0)", BkLight, Lcd}},
        {14, 0, {"Text(1,1,\"Key F2\")", Lcd, "Lcd(0,1,1,16)"}},
        {14, 1, {Blank, "Lcd(0,1,0,16)", BkLight, Lcd}},
        {17, 0, {"Text(1,1,\"Key F5\")", "Leds(2)"}},
        {17, 1, {Blank, "Leds(0)", BkLight, Lcd}},
        {18, 0, {"Text(1,1,\"Key F6\")", "Leds(1)"}},
        {18, 1, {Blank, "Leds(0)", BkLight, Lcd}},
        {27, 0, {"Text(1,1,\"Key VOL_UP\")"}},
        {27, 1, {Blank, BkLight, Lcd}},
        {5, 1, {Blank, BkLight, Lcd}},
    };
    for (const Case& c : cases) {
        Key(c.key, c.state);
        EXPECT_EQ(TakeCommands(jig), c.sent) << c.key << "/" << c.state;
    }
}

TEST_F(LarchPanelTest, KeyReportPaintsItsShapeAndRepaintsAllTheOthers) {
    Key(21, 0);
    EXPECT_EQ(Larch->Shape28->brushColor(), clRed);
    Key(21, 1);
    EXPECT_EQ(Colours(Larch->KeyShapes), OnlyCell(Larch->KeyShapes, 21, clGreen));
    // Throws away what key 21 queued, so the emptiness check below concerns key 24 alone.
    TakeCommands(jig);
    // The cell holds the state plus one, so state 2 is stored as 3 and shown yellow.
    Key(24, 2);
    EXPECT_EQ(Larch->Shape8->brushColor(), clYellow);
    EXPECT_EQ(jig.Dat.KeyResults[24], 3);
    EXPECT_TRUE(TakeCommands(jig).empty()) << "state 2 sends nothing";

    Key(27, 0);
    EXPECT_EQ(jig.Dat.KeyResults[27], 1);
    EXPECT_EQ(Larch->Shape28->brushColor(), clGreen) << "no shape for VOL_UP; the others kept";
    EXPECT_EQ(Larch->Shape24->brushColor(), clWhite) << "the LCD is never recoloured";
}

TEST_F(LarchPanelTest, ContrastKeysStepTheLevelWithinZeroToFifteen) {
    Commands expected;
    // The level starts at 7, so eight presses reach 15 and the last two repeat it: a key at the
    // limit still sends.
    for (int level : {8, 9, 10, 11, 12, 13, 14, 15, 15, 15}) {
        expected.push_back("Text(1,1,\"Key F3\")");
        expected.push_back("Contrast(" + std::to_string(level) + ")");
    }
    jig.Rxfunc.LarchVersionNumber = 203; // the keys send the one-byte form whatever the version
    for (int i = 0; i < 10; ++i)
        Key(15, 0);
    EXPECT_EQ(TakeCommands(jig), expected);

    jig.Rxfunc.LcdContrastLevel = 0;
    Key(16, 0);
    EXPECT_EQ(TakeCommands(jig), (Commands{"Text(1,1,\"Key F4\")", "Contrast(0)"}));
    // The bar is still at 7 although the keys' level has gone to 0.
    EXPECT_EQ(Larch->TLarch_TrackBar_Contrast->value(), 7);
}

TEST_F(LarchPanelTest, ReleasedF5TurnsTheLedOffEvenWhileGreenIsShownDown) {
    Larch->TLarch_SpeedBtn_GreenLED->click();
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clGreen);
    Key(18, 0);
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clRed);
    Key(17, 0);
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clGreen);
    // The LED shape shows the last LED command, whether a key or a button sent it. The button
    // itself is not raised, so its checked state can differ from the shape.
    Key(17, 1);
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clWhite);
    EXPECT_TRUE(Larch->TLarch_SpeedBtn_GreenLED->isChecked());
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Leds(2)", "Text(1,1,\"Key F6\")", "Leds(1)", "Text(1,1,\"Key F5\")", "Leds(2)",
                        Blank, "Leds(0)", BkLight, Lcd}));
}

TEST_F(LarchPanelTest, LedButtonsRaiseEachOtherWithoutRunningTheRaisedOnesHandler) {
    QToolButton* red = Larch->TLarch_SpeedBtn_RedLED;
    QToolButton* green = Larch->TLarch_SpeedBtn_GreenLED;
    red->click();
    EXPECT_TRUE(red->isChecked());
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clRed);
    // Red is raised by code, not by a click. Had its handler run, a Leds(0) would stand between
    // the 1 and the 2 in the list below.
    green->click();
    EXPECT_FALSE(red->isChecked());
    EXPECT_TRUE(green->isChecked());
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clGreen);
    green->click();
    EXPECT_FALSE(green->isChecked());
    EXPECT_EQ(Larch->TLarch_Shape_LED->brushColor(), clWhite);
    EXPECT_EQ(TakeCommands(jig), (Commands{"Leds(1)", "Leds(2)", "Leds(0)"}));
}

TEST_F(LarchPanelTest, ToggleAndPushButtonsSendTheirCommands) {
    Larch->TLarch_SpeedBtn_Backlight->click();
    Larch->TLarch_SpeedBtn_Backlight->click();
    EXPECT_EQ(TakeCommands(jig), (Commands{"Flags(1)", "Flags(0)"}));

    Larch->TLarch_SpeedBtn_ShowEEicon->click();
    EXPECT_TRUE(Larch->TLarch_SpeedBtn_ShowEEicon->isChecked());
    EXPECT_EQ(TakeCommands(jig), IconSet(1));
    Larch->TLarch_SpeedBtn_ShowEEicon->click();
    EXPECT_EQ(TakeCommands(jig), IconSet(0));

    // The clicks step through a cycle in which the first and fourth send the same command, and the
    // button is up again at the end.
    for (int i = 0; i < 4; ++i)
        Larch->TLarch_SpeedBtn_TestLCD->click();
    EXPECT_FALSE(Larch->TLarch_SpeedBtn_TestLCD->isChecked());
    EXPECT_EQ(TakeCommands(jig),
              (Commands{"Lcd(0,1,0,16)", "Lcd(0,1,1,16)", "Lcd(255,1,1,16)", "Lcd(0,1,0,16)"}));

    Larch->TLarch_Btn_Write->click();
    Larch->TLarch_Btn_Read->click();
    // The read asks for two bytes from the address written to, the length of "OK".
    EXPECT_EQ(TakeCommands(jig), (Commands{"MemWrite(32,\"OK\")", "MemRead(32,2)"}));
    for (int cell = 0; cell < KeyResultCells; ++cell)
        EXPECT_EQ(jig.Dat.KeyResults[cell], 0);
}

TEST_F(LarchPanelTest, ContrastTrackBarSendsTheFormOfTheUnitsVersion) {
    struct Case {
        int version, position;
        const char* label;
        const char* contrast;
    };
    // The label shows the position plus 3. Version 203 gets the position minus 3 as a single byte,
    // so 0 gives -3, sent as 253, and 9 gives 6. Versions 202 and 0 get the label's own number: 9
    // gives 12.
    const Case cases[] = {
        {203, 0, "LCD Contrast: 3", "ContrastEx(6,253)"}, {203, 2, "LCD Contrast: 5", "ContrastEx(6,255)"},
        {203, 3, "LCD Contrast: 6", "ContrastEx(6,0)"},   {203, 9, "LCD Contrast: 12", "ContrastEx(6,6)"},
        {202, 9, "LCD Contrast: 12", "Contrast(12)"},     {0, 0, "LCD Contrast: 3", "Contrast(3)"},
    };
    QSlider* bar = Larch->TLarch_TrackBar_Contrast;
    for (const Case& c : cases) {
        jig.Rxfunc.LarchVersionNumber = c.version;
        // The bar signals only when its value changes, so it is first moved to a value other than
        // the case's, and the commands from that move are discarded.
        bar->setValue(c.position == 7 ? 6 : 7);
        TakeCommands(jig);
        bar->setValue(c.position);
        EXPECT_EQ(Larch->TLarch_Lbl_Contrast->text(), c.label);
        EXPECT_EQ(TakeCommands(jig), (Commands{"Lcd(24,2,1,17)", c.contrast}))
            << c.version << "/" << c.position;
    }
    EXPECT_EQ(jig.Rxfunc.LcdContrastLevel, 7);
}

// The decoders' texts reach the real labels through the application's view of the panels.
TEST_F(LarchPanelTest, ReportsReachThePanelsLabelsAndKnobAsPlainText) {
    Deliver(59, {42});
    EXPECT_EQ(Larch->TLarch_Lbl_Volume->text(), "42");
    EXPECT_EQ(Larch->Shape25->brushColor(), clGreen);
    // The minor number is padded to two digits, so 3 reads as 03.
    Deliver(181, {3, 2, 3});
    EXPECT_EQ(Larch->TLarch_Lbl_Version->text(), "Version: V2.03 ");
    // 0xE9 is one Latin-1 character and would not be valid UTF-8 on its own. The tag is there
    // because a QLabel left to detect the format could take it for rich text and hide it.
    Deliver(184, {'<', 'b', '>', 0xE9});
    EXPECT_EQ(Larch->TLarch_Label_ReadResult->text(), QString::fromLatin1("<b>\xE9"))
        << "bytes shown as they are, not as markup";
    EXPECT_EQ(Larch->TLarch_Label_ReadResult->textFormat(), Qt::PlainText);
}
