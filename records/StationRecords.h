#pragma once
// The station's records: every saved run goes into the bench's SQLite file and, when the line
// names a server, into the outbox that is sent on to it now, at start-up, and every minute while
// runs wait. The outbox is read only on the sender's thread: a save costs the same however many
// runs wait.
#include "outcome/Run.h"
#include "records/RecordConnection.h"
#include "records/RecordsSettings.h"
#include "records/ServerSender.h"
#include "records/StationStatus.h"
#include "records/UnitLookupThread.h"
#include "records/UnitRecords.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

class TStationRecords {
  public:
    TStationRecords();
    ~TStationRecords();

    const TRecordsSettings& Settings() const { return settings; }
    // New settings, written to the records settings file; the databases reopen on next use. A
    // server's address that does not parse (one with a password) is refused.
    bool ChangeSettings(const TRecordsSettings& changed, QString* error);
    // Reads the records settings file again (start-up, and tests after changing the folder).
    void Reload();

    // Stores the run in the bench's file (and its outbox when the line has a server), then
    // starts sending what is pending. False when the bench's file did not take it, and when the
    // file open is no longer the one at its path (removed, moved or replaced since it was
    // opened): the file is closed then, and the next save opens what is at the path.
    bool Store(const TRun& run, QString* error);
    // Stores a repair (or a scrap) recorded at this bench in its file, and in its outbox for the
    // line's server when there is one; false, with the reason, when the file does not take it or
    // the records refuse it (RepairProblem, ScrapProblem).
    bool StoreRepair(const TRepair& repair, QString* error);
    bool StoreScrap(const TScrap& scrap, QString* error);
    // Looks the unit up on the records' own thread (the line's server when it answers, this
    // bench's file otherwise) and tells done on this thread; never waits for the server.
    void LookUp(const QString& serial, const QString& station, TUnitLookupThread::Done done);
    // The same, at once, from this bench's file alone (a save while the look-up is on its way).
    TUnitLookup LookUpOnBench(const QString& serial, const QString& station);
    // The jig's state now, for the line's view, sent on a thread of its own when the line has a
    // server (only the latest waits; nothing when the line has none).
    void TellStatus(const TStationStatus& status);
    // Starts sending what the outbox holds, on the sender's thread; never waits for the server.
    // The status says how it went once the server has answered.
    void SendPending();
    // The runs in the outbox (held ones too), counted when the file was opened and kept since.
    int Pending();
    // One line for the operator: where the records go, how many wait for the server and why, and
    // which runs the server refused.
    QString Status();

    // Tests: the sender's limits and the time between tries, shorter than the station's own.
    void SetServerLimits(const TServerLimits& limits, int retryIntervalMs);

  private:
    // Opens the bench's file and counts its outbox, once.
    bool OpenBench(QString* error);
    bool NotSavedThere(QString* error);
    // A repair or a scrap: refused in words (refused holds %1 for the problem), or stored in the
    // bench's file and queued for the line's server when there is one.
    bool StoreUnitRecord(const std::function<QString(QSqlDatabase&)>& problemOf, const char* refused,
                         const std::function<StoreOutcome(QSqlDatabase&, bool, QString*)>& store,
                         QString* error);
    void ServerAnswered(int sentFor, const TServerReply& reply);
    int RunsWaiting() const; // in the outbox and not held
    int Waiting() const;     // runs, repairs and scraps that wait for the server
    TUnitLookupAsk AskFor(const QString& serial, const QString& station) const;
    void KeepTrying();

    TRecordsSettings settings;
    int generation = 0; // of the settings: a reply to older ones changes nothing
    TRecordConnection bench;
    TOutboxCount outboxRuns;             // of the file open in bench
    std::vector<TOutboxRun> refusedRuns; // of its outbox, as last read
    bool sendAgain = false;              // asked to send while a send was on its way
    QString lastServerError;
    int recordsWaiting = 0; // repairs and scraps of its record outbox, not held
    QTimer* retry = nullptr;
    TUnitLookupThread lookups;
    TStatusSender statuses;
    TServerSender sender; // last: gone before anything its reply touches
};

// Whether a server's address can be tried: it parses and names a host or a database.
bool CheckServerAddress(const QString& address, QString* error);
// Tries to open (or make) a bench file.
bool TestBenchFile(const QString& path, QString* error);

// The station's records, made on first use.
TStationRecords& StationRecords();
// Forgets the station's records connection (tests, between stations).
void ResetStationRecords();
