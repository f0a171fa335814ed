#pragma once
// Next Unit: the run of the unit just tested is left (asked to save first when it has results
// that are not saved), the panels show their controls as at program start and the drawing all
// white, with nothing sent (a new unit starts in its own power-up state), and the run of the next
// unit of the same model begins with the focus in the serial number field. The scanner's serial
// number typed after a saved run begins it too.
#include <QString>

class QWidget;
class TStationJig;

// Every panel's controls as at program start; nothing is sent. Also when a unit announces itself.
void ShowPanelsAsAtStart(TStationJig& jig);

// Nothing happens when there is no model to go on with or the operator cancels the unsaved run's
// question.
void StartNextUnit(TStationJig& jig, QWidget* parent, const QString& serial = {});
