#pragma once
// What happens to a unit besides its runs: a repair recorded against a failed run (the unit's
// next run retests it), a unit taken out of production as scrap, and the line's reference units,
// whose runs check the jig and stay out of every yield. Repairs and scraps are stored like runs:
// keyed by an id of their own so that one stored twice is one row, and queued for the line's
// server in the same transaction (record_outbox) when the bench has one.
#include "records/RecordStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TRepair {
    QString id; // unique over the line, as a run id
    QString serialNumber;
    QString failedRunId; // the failed run it mends
    QString code;        // the line's repair code, e.g. "R12"
    QString parts;       // the parts replaced, as the technician wrote them
    QString technician;
    QString note;
    QString station; // where it was recorded
    QDateTime at;
};

struct TScrap {
    QString id;
    QString serialNumber;
    QString by;
    QString reason;
    QString station;
    QDateTime at;
};

// Why repair cannot be recorded against what db holds: the failed run is unknown, is another
// unit's, did not fail, or the unit is scrapped; an empty field that must be given. Empty when it
// can.
QString RepairProblem(QSqlDatabase& db, const TRepair& repair);
// Why the unit cannot be scrapped (already scrapped, no name or reason); empty when it can.
QString ScrapProblem(QSqlDatabase& db, const TScrap& scrap);

StoreOutcome StoreRepair(QSqlDatabase& db, const TRepair& repair, bool queueForServer, QString* error);
StoreOutcome StoreScrap(QSqlDatabase& db, const TScrap& scrap, bool queueForServer, QString* error);

// A unit's repairs (every unit's when serial is empty), oldest first.
std::optional<std::vector<TRepair>> ListRepairs(QSqlDatabase& db, const QString& serial, QString* error);
std::optional<TScrap> ScrapOf(QSqlDatabase& db, const QString& serial, QString* error);

// The line's reference units. Added and removed where the line keeps them: its server, or a
// bench's file for a bench alone (a bench of a line gets the server's list at every contact).
struct TReferenceUnit {
    QString serialNumber;
    QString addedBy;
    QString addedUtc;
};
bool AddReferenceUnit(QSqlDatabase& db, const QString& serial, const QString& by, QString* error);
// False with an error naming the unit when it was no reference unit.
bool RemoveReferenceUnit(QSqlDatabase& db, const QString& serial, QString* error);
std::optional<std::vector<TReferenceUnit>> ReferenceUnits(QSqlDatabase& db, QString* error);
bool IsReferenceUnit(QSqlDatabase& db, const QString& serial);

// The bench's repairs and scraps that the line's server has not confirmed, sent after the runs
// (a repair's failed run is on the server first): each stored once there, then taken out of the
// bench's record_outbox. A record the server refuses for what it holds is tried MaxServerTries
// times and then held back, as a run is. Returns empty, or why sending stopped.
struct TRecordsSent {
    int sent = 0;
    int duplicate = 0;
    int refused = 0;
    QString error;
};
TRecordsSent SendRecordOutbox(QSqlDatabase& bench, QSqlDatabase& server);
// Repairs and scraps in the bench's record_outbox that are not held back.
int RecordOutboxWaiting(QSqlDatabase& bench);
