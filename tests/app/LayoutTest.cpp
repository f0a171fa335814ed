// What the operator reads sits whole beside what it belongs to, at scale 1 and 1.5, under a real
// X server where the machine has one: the model buttons each wide enough for its caption in the
// station's font, side by side in the toolbar; the setup dialog's device lines one line each,
// level with their port items.
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

namespace {
std::string Scale() {
    return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toStdString();
}

// The runs of rows of dark ink in area (logical pixels) of a picture, in the picture's rows.
struct TBand {
    int top;
    int bottom;
    double Middle() const { return (top + bottom) / 2.0; }
};
std::vector<TBand> InkBands(const QImage& picture, const QRect& area) {
    const qreal ratio = picture.devicePixelRatio();
    const QRect pixels(
        QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
        QPoint(qRound((area.right() + 1) * ratio) - 1, qRound((area.bottom() + 1) * ratio) - 1));
    std::vector<TBand> bands;
    bool inside = false;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        bool ink = false;
        for (int x = pixels.left(); x <= pixels.right() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 128;
        if (ink && !inside) bands.push_back({y, y});
        if (ink) bands.back().bottom = y;
        inside = ink;
    }
    return bands;
}

using LayoutTest = StationTest;
} // namespace

TEST_F(LayoutTest, ModelButtonsFitTheirCaptionsSideBySide) {
    TMF_Form_MainForm* main = jig.MF_Form_MainForm;
    // The latched button's two-pixel bevel, then room to spare on each side of the ink.
    constexpr int Bevel = 2;
    constexpr int Room = 2;
    std::vector<const QWidget*> placed;
    for (const QObject* child : main->MF_Panel_Toolbar->children())
        if (child->isWidgetType()) placed.push_back(static_cast<const QWidget*>(child));
    for (const auto& [model, button] : main->ModelButtons) {
        const QString caption = button->text();
        SCOPED_TRACE(caption.toStdString() + " at scale " + Scale());
        // In the toolbar's font as it is, not narrowed to fit.
        const int ink = QFontMetrics(main->MF_Panel_Toolbar->font()).boundingRect(caption).width();
        EXPECT_LE(ink + 2 * (Bevel + Room), button->width());
        EXPECT_TRUE(button->font() == main->MF_Panel_Toolbar->font())
            << "narrowed to fit, to a stretch of " << button->font().stretch();
        EXPECT_TRUE(main->MF_Panel_Toolbar->rect().contains(button->geometry()));
        for (const QWidget* other : placed)
            if (other != button) {
                EXPECT_FALSE(button->geometry().intersects(other->geometry()))
                    << "overlaps " << other->objectName().toStdString();
            }
    }
}

TEST_F(LayoutTest, SetupShowsEachDeviceOnOneLineLevelWithItsPort) {
    // COM 1 short; the others long, as a USB adapter's names are.
    QDir().mkpath(dir.Path(QStringLiteral("serial/by-id")));
    for (int n = 2; n <= 4; ++n) {
        QFile device(
            dir.Path(QStringLiteral("serial/by-id/usb-Velmar_Bench_Jig_Adapter_000%1-if00-port0").arg(n)));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        dir.Link(n, device.fileName());
    }
    TSET_Form_Setup setup(jig, jig.MF_Form_MainForm);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    const QImage picture = setup.grab().toImage();
    const std::vector<TBand> lines = InkBands(picture, setup.SET_Label_Devices->geometry());
    const QList<QRadioButton*> items = setup.SET_RadioGrp_ComPort->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 4);
    ASSERT_EQ(lines.size(), static_cast<size_t>(items.size())) << "device lines at scale " << Scale();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QStyleOptionButton option;
        option.initFrom(items[i]);
        option.text = items[i]->text();
        const QRect caption = items[i]
                                  ->style()
                                  ->subElementRect(QStyle::SE_RadioButtonContents, &option, items[i])
                                  .translated(items[i]->mapTo(&setup, QPoint()));
        const std::vector<TBand> item = InkBands(picture, caption);
        ASSERT_EQ(item.size(), 1u);
        const double itemMiddle = item[0].Middle();
        EXPECT_LE(std::abs(lines[static_cast<size_t>(i)].Middle() - itemMiddle),
                  setup.fontMetrics().lineSpacing() * picture.devicePixelRatio() / 4)
            << "COM " << i + 1 << " at scale " << Scale() << ": line at "
            << lines[static_cast<size_t>(i)].Middle() << ", item at " << itemMiddle;
    }
}
