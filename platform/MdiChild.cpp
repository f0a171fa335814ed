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
    QMdiArea* area = sub->mdiArea();
    if (!area) return;
    area->setActiveSubWindow(sub);
    // A child left shown behind the front one, though covered, stays in the focus chain: Tab, or
    // a dialog closing, gives the focus to it or to one of its controls, and the area then brings
    // the child that has the focus to the front. Hidden, it takes no focus and no shortcut.
    for (QMdiSubWindow* other : area->subWindowList())
        if (other != sub) other->hide();
}
