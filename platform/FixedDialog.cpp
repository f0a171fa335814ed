/*
 * Gives a dialog its title, font and fixed size; call it before showing, since setWindowFlags
 * hides a visible window.
 */
#include "platform/FixedDialog.h"

#include "platform/StationFont.h"

#include <QDialog>

void SetUpFixedDialog(QDialog* dialog, const QString& title, QSize size) {
    dialog->setWindowTitle(title);
    // CustomizeWindowHint drops the default buttons, leaving those listed.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFont(StationFont());
    dialog->setFixedSize(size);
}
