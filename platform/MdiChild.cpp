#include "platform/MdiChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

void ShowMaximisedChild(QWidget* form) {
    if (!form) return;
    // The form paints its own background, so that a repaint inside it (a key shape changing
    // colour) stops at the form: otherwise the sub window beneath repaints too, and it lays out
    // and draws its whole title bar each time, several times the cost of the shape itself.
    form->setAutoFillBackground(true);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub) {
        form->show();
        return;
    }
    form->show();
    sub->showMaximized();
    sub->raise();
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
}
