#pragma once
// A supervisor's override of the line's retest policy for one unit: who overrides and why, both
// kept with the run. Recorded, not authenticated: the line's own sign-off stands behind it.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct TOverride {
    QString by;
    QString reason;
};

// Asks for the name and the reason, with the refusal shown above them, over parent's window alone;
// answer hears them once the box closes, nullopt when cancelled. OK is offered once both are given
// and neither holds a control character.
void AskOverride(QWidget* parent, const QString& refusal,
                 std::function<void(std::optional<TOverride>)> answer);
