/*
 * Stores runs, repairs and scraps in the bench's SQLite file and, when the settings name a server,
 * gets its outbox sent there. A store queues its record, raises a count and calls SendPending,
 * which starts one send on the sender's thread; the reply comes back to ServerAnswered on this
 * thread, which takes over the new counts and then sends again, stops the retry timer or leaves it
 * running. The bench's file is opened on first need, and its counts are taken then. Each send
 * carries the settings' generation, so that a reply to older settings is recognised and its
 * contents dropped.
 */
#include "records/StationRecords.h"

#include "records/RecordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {
// While runs wait for the line's server, it is tried again this often.
constexpr int RetryIntervalMs = 60 * 1000;

// Held in a function so that it exists by the first call, however early. Looking at the pointer
// makes no records, which lets the start-up check ask whether they exist already.
std::unique_ptr<TStationRecords>& Instance() {
    static std::unique_ptr<TStationRecords> instance;
    return instance;
}

// A station whose line has a server sends what its outbox holds as soon as its event loop runs,
// whether or not anything else has asked for its records yet (no unit connected, no run saved).
void SendWaitingRunsAtStartUp() {
    // The start-up function runs while the application object is still being constructed, so the
    // work is put off to the event loop. Making the records is enough: their constructor queues
    // the first send.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (!Instance() && !LoadRecordsSettings().server.isEmpty()) StationRecords();
    });
}
Q_COREAPP_STARTUP_FUNCTION(SendWaitingRunsAtStartUp)

QString RunNamed(const TOutboxRun& run) {
    if (run.serialNumber.isEmpty()) return QStringLiteral("run %1").arg(run.runId);
    // A serial number of 41 characters or more is shown as its first 40 and three dots, which
    // keeps the status line readable.
    const QString serial =
        run.serialNumber.size() > 40 ? run.serialNumber.left(40) + QStringLiteral("...") : run.serialNumber;
    return QStringLiteral("run %1 (serial %2)").arg(run.runId, serial);
}

// The runs the server refused, the first of each kind named with the server's reason.
QString RefusedText(const std::vector<TOutboxRun>& runs) {
    QString text;
    // Two passes, held runs first, then those still being tried; a kind with no runs adds no text.
    // Three held runs give the first one's name and reason with "and 2 more".
    for (const bool held : {true, false}) {
        std::vector<const TOutboxRun*> these;
        for (const TOutboxRun& run : runs)
            if (run.Held() == held) these.push_back(&run);
        if (these.empty()) continue;
        const TOutboxRun& first = *these.front();
        // The run's name is filled in last, so that a "%1" inside a serial number is not taken for
        // a place still to fill.
        text +=
            held ? QStringLiteral(" Held back in the outbox, not taken by the line's server in %1 tries: %2")
                       .arg(first.tries)
                       .arg(RunNamed(first))
                 : QStringLiteral(" Not taken by the line's server (try %1 of %2; tried again later): %3")
                       .arg(first.tries)
                       .arg(MaxServerTries)
                       .arg(RunNamed(first));
        if (these.size() > 1) text += QStringLiteral(" and %1 more").arg(these.size() - 1);
        text += QStringLiteral(": ") + first.refused;
        if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    }
    return text.isEmpty() ? text : text + QStringLiteral(" velmar-records outbox lists the outbox.");
}
} // namespace

TStationRecords::TStationRecords() : settings(LoadRecordsSettings()), retry(new QTimer()) {
    retry->setInterval(RetryIntervalMs);
    QObject::connect(retry, &QTimer::timeout, [this] { SendPending(); });
    // At start-up what waits in the outbox goes at once, not at the next save.
    QTimer::singleShot(0, retry, [this] { SendPending(); });
}

TStationRecords::~TStationRecords() {
    // The timer has no parent, so it is deleted here. It is also the context of the queued first
    // sends, which capture this: deleting it drops them.
    delete retry;
}

// The session's timeouts are copied when a send starts, so they apply from the next one; the
// watchdog reads the silence limit at each tick, so that one also reaches a send on its way.
void TStationRecords::SetServerLimits(const TServerLimits& limits, int retryIntervalMs) {
    sender.SetLimits(limits);
    retry->setInterval(retryIntervalMs);
}

void TStationRecords::Reload() {
    settings = LoadRecordsSettings();
    ++generation;
    bench.Close();
    QTimer::singleShot(0, retry, [this] { SendPending(); });
}

// Everything is checked and the file written before the members change, so a failure at any step
// leaves the settings in use as they were. An empty server skips the parse: it means the line has
// none.
bool TStationRecords::ChangeSettings(const TRecordsSettings& changed, QString* error) {
    TServerAddress address;
    if (!changed.server.isEmpty() && !ParseServerAddress(changed.server, &address, error)) return false;
    if (const QString problem = RecordsSettingsProblem(changed); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (!SaveRecordsSettings(changed)) {
        *error = QStringLiteral("The records settings file %1 could not be written.")
                     .arg(QString::fromLatin1(RecordsSettingsFileName));
        return false;
    }
    settings = changed;
    settings.problems.clear(); // the file holds what was refused no longer
    // A send on its way still works for the old settings; from here its reply no longer matches
    // and its counts are ignored.
    ++generation;
    bench.Close();
    lastServerError.clear();
    return true;
}

// Does nothing when the file is open already. On opening, the run counter is made anew rather than
// set: a send still busy with an earlier file shares the old counter and goes on lowering that
// one, not this.
bool TStationRecords::OpenBench(QString* error) {
    if (bench.IsOpen()) return true;
    if (!bench.OpenBenchFile(settings.database, error)) return false;
    // Counted once, here: saves and sends keep the count from then on.
    outboxRuns = std::make_shared<std::atomic<int>>(OutboxSize(bench.Db()));
    refusedRuns = RefusedOutboxRuns(bench.Db());
    recordsWaiting = RecordOutboxWaiting(bench.Db());
    return true;
}

bool TStationRecords::Store(const TRun& run, QString* error) {
    if (!OpenBench(error)) return false;
    if (!bench.StillAtPath(error)) return NotSavedThere(error);
    const bool toServer = !settings.server.isEmpty();
    const StoreOutcome outcome = StoreRun(bench.Db(), run, toServer, error);
    if (outcome == StoreOutcome::Failed) return false;
    // Removed while the run went in: the run went with it.
    if (!bench.StillAtPath(error)) return NotSavedThere(error);
    // An outcome that is neither Failed nor Stored is a success for the caller but adds nothing to
    // the count, which must match the rows in the outbox.
    if (toServer && outcome == StoreOutcome::Stored) {
        // Raised before SendPending, which starts nothing while the count says that no run waits.
        // It is atomic because a send lowers it from the sender's thread.
        ++*outboxRuns;
        SendPending();
    }
    return true;
}

// Expects error to hold the reason already, since it appends to it, and returns false so that a
// caller can return its result directly.
bool TStationRecords::NotSavedThere(QString* error) {
    // Closed at once: its log, named after the path, is folded back into the file it belongs to
    // before anything else can take it for the log of what is at the path now.
    bench.Close();
    *error += QStringLiteral(" The run is not saved; saving it again stores it in the file now at %1 (a new "
                             "records database where there is none).")
                  .arg(QDir::toNativeSeparators(settings.database));
    return false;
}

bool TStationRecords::StoreUnitRecord(const std::function<QString(QSqlDatabase&)>& problemOf,
                                      const char* refused,
                                      const std::function<StoreOutcome(QSqlDatabase&, bool, QString*)>& store,
                                      QString* error) {
    if (!OpenBench(error)) return false;
    if (!bench.StillAtPath(error)) return NotSavedThere(error);
    // Asked before anything is written: a record with a problem leaves the file as it was, and the
    // problem's text takes the place of %1 in refused.
    if (const QString problem = problemOf(bench.Db()); !problem.isEmpty()) {
        *error = QString::fromLatin1(refused).arg(problem);
        return false;
    }
    const bool toServer = !settings.server.isEmpty();
    const StoreOutcome outcome = store(bench.Db(), toServer, error);
    if (outcome == StoreOutcome::Failed) return false;
    if (toServer && outcome == StoreOutcome::Stored) {
        // A plain int will do here: it changes on this thread alone, and the sender reports its
        // own number in the reply.
        ++recordsWaiting;
        SendPending();
    }
    return true;
}

bool TStationRecords::StoreRepair(const TRepair& repair, QString* error) {
    // The leading :: reaches the free function; without it the name would find this member
    // instead.
    return StoreUnitRecord(
        [&](QSqlDatabase& db) { return RepairProblem(db, repair); }, "The repair is not recorded: %1.",
        [&](QSqlDatabase& db, bool queue, QString* why) { return ::StoreRepair(db, repair, queue, why); },
        error);
}

bool TStationRecords::StoreScrap(const TScrap& scrap, QString* error) {
    return StoreUnitRecord(
        [&](QSqlDatabase& db) { return ScrapProblem(db, scrap); }, "The unit is not scrapped: %1.",
        [&](QSqlDatabase& db, bool queue, QString* why) { return ::StoreScrap(db, scrap, queue, why); },
        error);
}

// Copies all that a look-up needs, so that the look-up thread reads none of this object's members
// while they may change.
TUnitLookupAsk TStationRecords::AskFor(const QString& serial, const QString& station) const {
    TUnitLookupAsk ask;
    ask.serialNumber = serial.trimmed();
    ask.station = station;
    ask.serverAddress = settings.server;
    ask.benchPath = QFileInfo(settings.database).absoluteFilePath();
    ask.benchPolicy = settings.policy;
    ask.now = QDateTime::currentDateTime();
    return ask;
}

void TStationRecords::LookUp(const QString& serial, const QString& station, TUnitLookupThread::Done done) {
    lookups.LookUp(AskFor(serial, station), std::move(done));
}

void TStationRecords::TellStatus(const TStationStatus& status) {
    if (!settings.server.isEmpty()) statuses.Tell(settings.server, status);
}

TUnitLookup TStationRecords::LookUpOnBench(const QString& serial, const QString& station) {
    TUnitLookupAsk ask = AskFor(serial, station);
    // With this set, LookUpUnit can run right here on the caller's thread without waiting for the
    // server.
    ask.benchOnly = true;
    return LookUpUnit(ask);
}

int TStationRecords::Waiting() const {
    return RunsWaiting() + recordsWaiting;
}

// Runs refused but not yet held still count, as they are tried again. With 5 runs in the outbox
// and 3 refused, 2 of them held, the answer is 3. Before the file is first opened there is no
// counter, and the answer is 0.
int TStationRecords::RunsWaiting() const {
    if (!outboxRuns) return 0;
    int held = 0;
    for (const TOutboxRun& run : refusedRuns)
        held += run.Held() ? 1 : 0;
    return outboxRuns->load() - held;
}

void TStationRecords::SendPending() {
    QString error;
    if (settings.server.isEmpty() || !OpenBench(&error)) {
        retry->stop();
        return;
    }
    if (sender.Busy()) {
        sendAgain = true; // its reply sends what was saved meanwhile
        return;
    }
    // Held runs are not counted, so an outbox with nothing else in it starts no send and lets the
    // timer rest.
    if (Waiting() <= 0) {
        retry->stop();
        return;
    }
    sendAgain = false;
    const int sentFor = generation;
    sender.SendOutbox(settings.server, QFileInfo(settings.database).absoluteFilePath(), outboxRuns,
                      [this, sentFor](const TServerReply& reply) { ServerAnswered(sentFor, reply); });
}

void TStationRecords::ServerAnswered(int sentFor, const TServerReply& reply) {
    if (sentFor != generation) return SendPending(); // the settings changed on the way
    // Replaced before Waiting() is asked below, which subtracts the held runs. A send that never
    // got to read the outbox leaves the earlier list and number standing.
    if (reply.outboxKnown) refusedRuns = reply.outboxRefused;
    if (reply.recordsWaiting >= 0) recordsWaiting = reply.recordsWaiting;
    lastServerError = WithoutPasswords(reply.result.error);
    const bool again = sendAgain;
    sendAgain = false;
    if (Waiting() <= 0) {
        retry->stop();
        return;
    }
    // Saved while this send was on its way; anything else waits for the next try.
    if (again && lastServerError.isEmpty()) return SendPending();
    KeepTrying();
}

// A running timer is left alone, because start() would begin its interval again: with replies
// every 30 s and an interval of 60 s, it would never fire.
void TStationRecords::KeepTrying() {
    if (!retry->isActive()) retry->start();
}

int TStationRecords::Pending() {
    QString error;
    if (!OpenBench(&error)) return 0;
    return std::max(0, outboxRuns->load());
}

QString TStationRecords::Status() {
    QString text = QStringLiteral("Records: %1").arg(settings.database);
    const QString problems =
        settings.problems.isEmpty() ? QString() : QLatin1Char(' ') + settings.problems.join(QLatin1Char(' '));
    if (settings.server.isEmpty()) return text + problems;
    // Comes before RunsWaiting(), since it opens the file and so fills the counts used below. With
    // 2 runs pending and both held, waiting is 0 and the text speaks of the ones not taken.
    const int pending = Pending();
    const int waiting = RunsWaiting();
    if (pending == 0)
        text += QStringLiteral("; the line's server has every run.");
    else if (waiting <= 0)
        text += QStringLiteral("; the line's server has every run but the ones it did not take.");
    else if (sender.Busy())
        text += QStringLiteral("; %1 run(s) on the way to the line's server.").arg(waiting);
    else
        text += QStringLiteral("; %1 run(s) wait for the line's server").arg(waiting) +
                (lastServerError.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + lastServerError);
    if (pending > 0) text += RefusedText(refusedRuns);
    if (recordsWaiting > 0)
        text += QStringLiteral(" %1 repair(s) or scrap(s) wait for the line's server.").arg(recordsWaiting);
    return text + problems;
}

bool CheckServerAddress(const QString& text, QString* error) {
    TServerAddress address;
    if (!ParseServerAddress(text, &address, error)) return false;
    if (!address.Empty()) return true;
    *error = QStringLiteral("The address names no host and no database.");
    return false;
}

bool TestBenchFile(const QString& path, QString* error) {
    TRecordConnection file;
    return file.OpenBenchFile(path, error);
}

// Creation has no lock, and the timer belongs to the thread that makes the records, so calls
// belong on that thread. A reference kept from here dangles after ResetStationRecords.
TStationRecords& StationRecords() {
    std::unique_ptr<TStationRecords>& instance = Instance();
    if (!instance) instance = std::make_unique<TStationRecords>();
    return *instance;
}

// May pause briefly while the sender's destructor waits for a send on its way. The next
// StationRecords() reads the settings file afresh.
void ResetStationRecords() {
    Instance().reset();
}
