#pragma once
// A run as the command line names it: its id, a unique prefix of its id, or (where a unit may be
// named) a unit's serial number, tried in that order.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The fewest characters of a run id that name a run by prefix.
constexpr int ShortestRunPrefix = 4;

struct TNamedRuns {
    QString runId;    // the run named by its id or a prefix of it; empty when a serial named it
    QString serial;   // the unit of that run, or the serial named
    QStringList runs; // every run of that unit, oldest first (serial named, or asked for)
};

// The run or unit text names. A prefix that several runs share is an error naming how many and
// the first few, unless serialToo and text is a unit's serial number. unitRuns fills runs.
TNamedRuns NamedRuns(QSqlDatabase& db, const QString& text, bool serialToo, bool unitRuns);
