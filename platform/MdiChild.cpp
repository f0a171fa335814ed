#include "platform/MdiChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

void ShowMaximisedChild(QWidget* form) {
    if (!form) return;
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
