/*
 * Lays out the about box at fixed pixel positions: a sunken panel with two bold title lines above
 * three rows of caption and value, and an OK button below that accepts the dialog. The values come
 * from constants with external linkage, so other code can quote the same software code, version
 * and date as the box.
 */
#include "app/ABO_Form.h"

#include "platform/FixedDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#ifndef VELMAR_VERSION
// Takes effect only when the build does not define the version itself.
#define VELMAR_VERSION "0.0.0"
#endif

TABO_Form_About* ABO_Form_About = nullptr;

const char* const StationSoftwareCode = "SU52841";
const char* const StationVersion = VELMAR_VERSION;
// The day this source file was compiled, so a build that reuses its object file keeps the earlier
// date.
const char* const StationBuildDate = __DATE__;

namespace {
QLabel* Label(QWidget* parent, const QString& text, int left, int top, bool title = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (title) {
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(19);
        label->setFont(font);
    }
    label->move(left, top);
    // No layout sizes these labels. The size is taken after the font is set, and the constructor
    // reads it back to place the values.
    label->adjustSize();
    return label;
}
} // namespace

TABO_Form_About::TABO_Form_About(QWidget* parent) : QDialog(parent) {
    SetUpFixedDialog(this, QStringLiteral("About"), QSize(367, 300));

    ABO_Panel_AboutInfo = new QFrame(this);
    ABO_Panel_AboutInfo->setFrameShape(QFrame::Panel);
    ABO_Panel_AboutInfo->setFrameShadow(QFrame::Sunken);
    ABO_Panel_AboutInfo->setGeometry(48, 16, 273, 209);

    QWidget* panel = ABO_Panel_AboutInfo;
    ABO_Label_Title = Label(panel, QStringLiteral("Velmar "), 48, 24, true);
    ABO_Label_Title2 = Label(panel, QStringLiteral("Control Head Tester"), 48, 48, true);
    ABO_Label_SoftwareCode = Label(panel, QStringLiteral("Software Code:"), 48, 96);
    ABO_Label_VersionNumber = Label(panel, QStringLiteral("Version:"), 48, 112);
    ABO_Label_Date = Label(panel, QStringLiteral("Date:"), 48, 128);
    // The values stand at 128, or clear of the captions where the font makes those wider.
    const int valueLeft = std::max(128, ABO_Label_SoftwareCode->geometry().right() + 6);
    // A caption 90 pixels wide at 48 has its right edge at 137, so the values start at 143; one 70
    // wide ends at 117 and leaves them at 128.
    Label1 = Label(panel, QString::fromLatin1(StationSoftwareCode), valueLeft, 96);
    Label2 = Label(panel, QString::fromLatin1(StationVersion), valueLeft, 112);
    Label3 = Label(panel, QString::fromLatin1(StationBuildDate), valueLeft, 128);

    ABO_BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
    ABO_BitBtn_OK->setGeometry(152, 248, 75, 25);
    ABO_BitBtn_OK->setDefault(true);
    connect(ABO_BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
}
