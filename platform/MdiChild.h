#pragma once
class QWidget;

// Maximises the MDI child window that holds form, shows it and brings it to the front of its
// area, activated; the area's other children are hidden. A form not inside an MDI child is only
// shown.
void ShowMaximisedChild(QWidget* form);
