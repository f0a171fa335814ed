/*
 * Drives the main window from two timers that belong to it, and does nothing without the variable
 * or the window.
 */
#include "app/DemoSession.h"

#include "app/MainForm.h"

#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

void StartDemoSessionIfAsked() {
    const QString path = qEnvironmentVariable("VELMAR_DEMO_SCREENSHOT");
    if (path.isEmpty() || !MF_Form_MainForm) return;
    QTimer::singleShot(0, MF_Form_MainForm, [] { MF_Form_MainForm->MF_SpeedButton_Start->click(); });
    auto* pictures = new QTimer(MF_Form_MainForm);
    QObject::connect(pictures, &QTimer::timeout, MF_Form_MainForm, [path] {
        const QString partial = path + QStringLiteral(".part.png");
        if (!MF_Form_MainForm->grab().save(partial, "PNG")) return;
        // QFile::rename refuses to overwrite, so the old picture has to go first.
        QFile::remove(path);
        QFile::rename(partial, path);
    });
    pictures->start(500);
}
