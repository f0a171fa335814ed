#pragma once
#include <QSize>
#include <QString>

class QDialog;

// The frame every fixed-size dialog of the station has: its title, a title bar with only the
// system menu and close button, the dialog font (MS Sans Serif, 11 pixels) and a size the
// operator cannot change.
void SetUpFixedDialog(QDialog* dialog, const QString& title, QSize size);
