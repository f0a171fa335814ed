#include "platform/FixedDialog.h"

#include <QDialog>
#include <QFont>

void SetUpFixedDialog(QDialog* dialog, const QString& title, QSize size) {
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    dialog->setFont(font);
    dialog->setFixedSize(size);
}
