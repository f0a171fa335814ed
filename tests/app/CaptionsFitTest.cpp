// Every caption of every window is shown whole: no text is wider than its control, and no
// control passes the edge of what holds it. Run at scale 1 and 1.5, under a real X server where
// the machine has one, with the longest texts the station can show.
#include "StationFixture.h"
#include "app/ABO_Form.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"
#include "decoders/SelectedModel.h"
#include "monitor/MON_Form.h"
#include "panels/CaptionLabel.h"
#include "panels/KeyCoverage.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <sstream>

namespace {
QString Shown(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

std::string Describe(const QWidget* w, const QString& text, int needed, int room) {
    std::ostringstream out;
    out << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString()) << " \""
        << text.toStdString() << "\" needs " << needed << ", has " << room;
    return out.str();
}

// A panel behind the one in front is folded to nothing: nothing of it is on the screen.
bool OnScreen(const QWidget* w, const QWidget* window) {
    if (!w->isVisibleTo(window)) return false;
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
        if (a->size().isEmpty()) return false;
    return true;
}

// What is cut in window: one line per caption or control that is not shown whole.
std::vector<std::string> CutCaptions(QWidget* window) {
    // As the screen shows it: the layouts a text change asked for have run before the next paint.
    QApplication::processEvents();
    std::vector<std::string> cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!OnScreen(w, window)) continue;
        const QFontMetrics metrics = w->fontMetrics();
        QString text;
        int needed = 0;
        int room = w->width();
        if (auto* tool = qobject_cast<QToolButton*>(w)) {
            text = Shown(tool->text());
            // Its ink, which may pass its advance, a pixel clear of the frame on each side: the
            // raised button's one-pixel frame, or the two-pixel bevel of one that can latch.
            needed = metrics.boundingRect(text).width() + 2 * ((tool->isCheckable() ? 2 : 1) + 1);
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            text = Shown(push->text());
            needed = metrics.horizontalAdvance(text) + 4;
        } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            text = Shown(static_cast<QAbstractButton*>(w)->text());
            needed = w->sizeHint().width();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = Shown(group->title());
            needed = metrics.horizontalAdvance(text) + 16;
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText) continue;
            auto* caption = dynamic_cast<TCaptionLabel*>(label);
            if (label->wordWrap()) {
                needed = label->heightForWidth(label->width()); // as the label lays its lines out
                room = label->height();
            } else if (caption && caption->Wrapped()) {
                needed = metrics.boundingRect(label->contentsRect(), Qt::TextWrapAnywhere, text).height();
                room = label->contentsRect().height();
            } else {
                needed = metrics.horizontalAdvance(text);
                room = label->contentsRect().width();
            }
        } else {
            continue;
        }
        if (needed > room) cut.push_back(Describe(w, text, needed, room));
        const QWidget* parent = w->parentWidget();
        if (parent && !w->isWindow() && !parent->rect().contains(w->geometry()))
            cut.push_back(Describe(w, text, w->geometry().right() + 1, parent->width()) +
                          " (past its parent's edge)");
    }
    return cut;
}

class CaptionsFitTest : public StationTest {
  protected:
    void SetUp() override {
        StationTest::SetUp();
        jig.MF_Form_MainForm->show();
        QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, Qt::LeftButton); // makes the Aspen panel
        ASSERT_TRUE(jig.TAspen_Form_Main);
    }
};

#define EXPECT_NOTHING_CUT(window)                                                                           \
    do {                                                                                                     \
        for (const std::string& line : CutCaptions(window))                                                  \
            ADD_FAILURE() << #window << " at scale "                                                         \
                          << qEnvironmentVariable("QT_SCALE_FACTOR", "1").toStdString() << ": " << line;     \
    } while (0)
} // namespace

TEST_F(CaptionsFitTest, EveryWindowShowsItsCaptionsWhole) {
    // Each panel in front in turn, as the operator sees it.
    for (QToolButton* model :
         {jig.MF_Form_MainForm->MF_SpeedBtn_Aspen, jig.MF_Form_MainForm->MF_SpeedBtn_Birch,
          jig.MF_Form_MainForm->MF_SpeedBtn_Cedar, jig.MF_Form_MainForm->MF_SpeedBtn_Larch}) {
        if (!model->isChecked()) QTest::mouseClick(model, Qt::LeftButton);
        SCOPED_TRACE(model->text().toStdString());
        EXPECT_NOTHING_CUT(jig.MF_Form_MainForm);
    }
    // Setup lists the device of each port: long paths, as a USB adapter's are.
    QDir().mkpath(dir.Path(QStringLiteral("serial/by-id")));
    for (int n = 2; n <= 4; ++n) {
        QFile device(
            dir.Path(QStringLiteral("serial/by-id/usb-Velmar_Bench_Jig_Adapter_000%1-if00-port0").arg(n)));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        dir.Link(n, device.fileName());
    }
    TSET_Form_Setup setup(jig, jig.MF_Form_MainForm);
    setup.show();
    EXPECT_NOTHING_CUT(&setup);
    TABO_Form_About about(jig.MF_Form_MainForm);
    about.show();
    EXPECT_NOTHING_CUT(&about);
    jig.MON_Form_Monitor->show();
    EXPECT_NOTHING_CUT(jig.MON_Form_Monitor);
    jig.MON_Form_Monitor->hide();
}

TEST_F(CaptionsFitTest, LongestTextsTheStationShowsAreWhole) {
    // A read result of sixteen of the widest letters.
    jig.Dat.SelectedModel = ModelLarch;
    uint8_t result[5 + 16] = {184, 0, 0, 0, 16};
    std::fill(std::begin(result) + 5, std::end(result), 'W');
    RxReadResult(jig, result);
    ASSERT_EQ(jig.TLarch_Form_Main->TLarch_Label_ReadResult->text(), QString(16, QLatin1Char('W')));
    // The Larch's six longest key names still to press.
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedBtn_Larch, Qt::LeftButton);
    for (int cell = 0; cell < KeyResultCells; ++cell)
        jig.Dat.KeyResults[cell] = 2;
    for (int cell : {20, 22, 23, 24, 25, 26})
        jig.Dat.KeyResults[cell] = 0;
    KeyResultsChanged(jig);
    ASSERT_TRUE(jig.TLarch_Form_Main->KeyCoverage->text().contains(QStringLiteral("MICKEY")));
    // The longest status text in the monitor, then a short one again.
    jig.MON_Form_Monitor->MonitorSetLinkText(QStringLiteral("Port Lost - Reopening"));
    jig.MON_Form_Monitor->show();
    EXPECT_NOTHING_CUT(jig.MON_Form_Monitor);
    EXPECT_NOTHING_CUT(jig.MF_Form_MainForm);
    jig.MON_Form_Monitor->MonitorSetLinkText(QStringLiteral("Link Established "));
    EXPECT_NOTHING_CUT(jig.MON_Form_Monitor);
    jig.MON_Form_Monitor->hide();

    // Clear puts the short caption back on one line.
    QTest::mouseClick(jig.MF_Form_MainForm->MF_SpeedButton_Clear, Qt::LeftButton);
    EXPECT_FALSE(dynamic_cast<TCaptionLabel*>(jig.TLarch_Form_Main->TLarch_Label_ReadResult)->Wrapped());
    EXPECT_EQ(jig.TLarch_Form_Main->TLarch_Label_ReadResult->height(), 13);
}
