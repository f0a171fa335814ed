// The coverage label of each panel: the keys the run of its model has seen working, following
// the run at once through reports, Clear and the identity report.
#include "panels/KeyCoverage.h"
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <QToolButton>

namespace {
const uint8_t LarchCells[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                              14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
} // namespace

// A Larch's run under way, as after choosing the model.
class KeyCoverageTest : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    }
};

TEST_F(KeyCoverageTest, EveryPanelCountsItsOwnKeys) {
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click(); // the Larch's run, with no results, gives way
    struct Case {
        TKeyCoverageLabel* label;
        const char* text;
    };
    const Case cases[] = {{jig.TAspen_Form_Main->KeyCoverage,
                           "Keys 0 of 6 \u2014 still: Select, Down, Up, On/Off, PTT, Cradle"},
                          {jig.TBirch_Form_Main->KeyCoverage, "Keys 0 of 11"},
                          {jig.TCedar_Form_Main->KeyCoverage, "Keys 0 of 22"},
                          {jig.TLarch_Form_Main->KeyCoverage, "Keys 0 of 27"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
        EXPECT_FALSE(c.label->Complete());
        // In a corner of the drawing, over none of its shapes.
        for (const TShape* shape : c.label->parentWidget()->findChildren<TShape*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(shape->geometry().intersects(c.label->geometry())) << c.text;
    }
    // Inside the front panel as the main window shows it.
    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    EXPECT_TRUE(jig.TLarch_Form_Main->rect().contains(jig.TLarch_Form_Main->KeyCoverage->geometry()));

    // Cell 13 is a Birch key (F1) and a Larch key: only the panel of the run's model counts it.
    PressAndRelease(jig, RxLarchKeyReport, {13});
    EXPECT_EQ(jig.TLarch_Form_Main->KeyCoverage->text(), "Keys 1 of 27");
    EXPECT_EQ(jig.TBirch_Form_Main->KeyCoverage->text(), "Keys 0 of 11");
    EXPECT_TRUE(jig.TAspen_Form_Main->KeyCoverage->text().startsWith("Keys 0 of 6 \u2014 still: "));
}

TEST_F(KeyCoverageTest, CountsReleasedKeysAndResetsWithClearAndIdentity) {
    TKeyCoverageLabel* label = jig.TLarch_Form_Main->KeyCoverage;
    LarchKey(jig, 5, 0);
    EXPECT_EQ(label->text(), "Keys 0 of 27"); // pressed, not yet released
    LarchKey(jig, 5, 1);
    EXPECT_EQ(label->text(), "Keys 1 of 27");
    const uint8_t volume[] = {100};
    RxVolumeReport(jig, volume); // the volume knob counts as seen working
    EXPECT_EQ(label->text(), "Keys 2 of 27");

    jig.MF_Form_MainForm->MF_SpeedButton_Clear->click();
    EXPECT_EQ(label->text(), "Keys 0 of 27");
    // The shapes show the cleared table at once.
    EXPECT_EQ(jig.TLarch_Form_Main->Shape15->brushColor(), clWhite);

    LarchKey(jig, 5, 1);
    EXPECT_EQ(label->text(), "Keys 1 of 27");
    Identity(jig, 3, 2, 3);
    EXPECT_EQ(label->text(), "Keys 0 of 27");
}

TEST_F(KeyCoverageTest, MarkedOnceEveryKeyHasBeenSeen) {
    TKeyCoverageLabel* label = jig.TLarch_Form_Main->KeyCoverage;
    for (uint8_t cell : LarchCells)
        if (cell != 26) PressAndRelease(jig, RxLarchKeyReport, {cell});
    // Named as the run names the step: the knob, whose echo to the unit is "Key ON/OFF".
    EXPECT_EQ(label->text(), QStringLiteral("Keys 26 of 27 \u2014 still: Volume knob"));
    EXPECT_FALSE(label->Complete());
    EXPECT_FALSE(label->font().bold());

    PressAndRelease(jig, RxLarchKeyReport, {26});
    EXPECT_TRUE(label->Complete());
    EXPECT_EQ(label->text(), QStringLiteral("\u2713 Keys 27 of 27"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColorFromTColor(clGreen));

    LarchKey(jig, 26, 0); // pressed again: seen working in this run all the same, as the run says
    EXPECT_TRUE(label->Complete());
    EXPECT_EQ(KeysSeenWorking(jig.Run.Current()->Run()), 27);
}

// The names of the keys still to press appear once six or fewer remain, in the label's place.
TEST_F(KeyCoverageTest, NamesTheLastSixKeysStillToPress) {
    TKeyCoverageLabel* label = jig.TLarch_Form_Main->KeyCoverage;
    const QRect corner = label->geometry();
    // Every Larch key but the last seven: counted, not named.
    for (uint8_t cell : LarchCells)
        if (cell < 20) PressAndRelease(jig, RxLarchKeyReport, {cell});
    EXPECT_EQ(label->text(), "Keys 20 of 27");
    PressAndRelease(jig, RxLarchKeyReport, {20});
    LarchKey(jig, 22, 0); // pressed and not yet released: still to press
    // Named as the drawing orders them, not by key code.
    const QString names = label->text();
    EXPECT_EQ(names,
              QStringLiteral("Keys 21 of 27 \u2014 still: LEFT, RIGHT, Volume knob, PTT, MICKEY, HOOK"));

    // The text is whole, the label keeps its top right corner and stays inside the panel.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(names));
    EXPECT_EQ(label->geometry().topRight(), corner.topRight());
    EXPECT_TRUE(jig.TLarch_Form_Main->rect().contains(label->geometry()));
}
