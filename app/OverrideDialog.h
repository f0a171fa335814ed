#pragma once
// A supervisor's override of the line's retest policy for one unit: who overrides and why, both
// kept with the run. Recorded, not authenticated: the line's own sign-off stands behind it.
#include <QString>

#include <optional>

class QWidget;

struct TOverride {
    QString by;
    QString reason;
};

// Asks for the name and the reason, with the refusal shown above them; nullopt when cancelled.
// OK is offered once both are given and neither holds a control character.
std::optional<TOverride> AskOverride(QWidget* parent, const QString& refusal);
