#pragma once
// A unit's history looked up at the scan, for the run column: from the line's server when it
// answers (its policy and reference units copied into the bench's file on the way), from the
// bench's own file otherwise, saying which; and what the line's retest policy says of a run of
// it now.
#include "records/UnitHistory.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TUnitLookupAsk {
    QString serialNumber;
    QString station;           // the jig's station id (host:port): for the reference run of the shift
    QString serverAddress;     // empty for a bench alone
    QString benchPath;         // the bench's SQLite file
    TRetestPolicy benchPolicy; // a bench alone's, from its settings file
    QDateTime now;
    // The bench's file alone, the server not asked (a save that cannot wait for it).
    bool benchOnly = false;
};

struct TUnitLookup {
    TUnitLookupAsk asked;
    bool answered = false;   // one of the stores answered; false: error says why neither did
    bool fromServer = false; // the line's server answered
    bool offline = false;    // the line has a server and it did not answer: the bench's records
    QString serverError;     // why the server did not answer
    QDateTime policyCopied;  // offline: when the bench last had the line's policy (invalid: never)
    TUnitHistory history;
    TRetestPolicy policy;
    QStringList policyProblems;
    bool referenceThisShift = true;
    TUnitStatus status;
    TScanDecision decision;
    QString error;
    // "the line's server", "this bench's records (the line's server did not answer ...)".
    QString SourceText() const;
};

// Synchronous: on the records' own thread (TStationRecords::LookUp), or with no server for the
// bench's file alone. The server is given its connection time-out and a statement time-out.
TUnitLookup LookUpUnit(const TUnitLookupAsk& ask);
