#include "records/StationRecords.h"

#include "records/RecordStore.h"

#include <QDir>
#include <QTimer>

namespace {
// While runs wait for the line's server, it is tried again this often.
constexpr int RetryIntervalMs = 60 * 1000;

std::unique_ptr<TStationRecords>& Instance() {
    static std::unique_ptr<TStationRecords> instance;
    return instance;
}
} // namespace

TStationRecords::TStationRecords() : settings(LoadRecordsSettings()), retry(new QTimer()) {
    retry->setInterval(RetryIntervalMs);
    QObject::connect(retry, &QTimer::timeout, [this] { SendPending(); });
}

TStationRecords::~TStationRecords() {
    delete retry;
}

void TStationRecords::Reload() {
    settings = LoadRecordsSettings();
    ++generation;
    bench.Close();
}

bool TStationRecords::ChangeSettings(const TRecordsSettings& changed, QString* error) {
    TServerAddress address;
    if (!changed.server.isEmpty() && !ParseServerAddress(changed.server, &address, error)) return false;
    if (!SaveRecordsSettings(changed)) {
        *error = QStringLiteral("The records settings file %1 could not be written.")
                     .arg(QString::fromLatin1(RecordsSettingsFileName));
        return false;
    }
    settings = changed;
    ++generation;
    bench.Close();
    lastServerError.clear();
    return true;
}

bool TStationRecords::OpenBench(QString* error) {
    return bench.IsOpen() || bench.OpenBenchFile(settings.database, error);
}

bool TStationRecords::Store(const TRun& run, QString* error) {
    if (!OpenBench(error)) return false;
    if (!bench.StillAtPath(error)) return NotSavedThere(error);
    const bool toServer = !settings.server.isEmpty();
    if (StoreRun(bench.Db(), run, toServer, error) == StoreOutcome::Failed) return false;
    // Removed while the run went in: the run went with it.
    if (!bench.StillAtPath(error)) return NotSavedThere(error);
    if (toServer) SendPending();
    return true;
}

bool TStationRecords::NotSavedThere(QString* error) {
    // Closed at once: its log, named after the path, is folded back into the file it belongs to
    // before anything else can take it for the log of what is at the path now.
    bench.Close();
    *error += QStringLiteral(" The run is not saved; saving it again stores it in the file now at %1 (a new "
                             "records database where there is none).")
                  .arg(QDir::toNativeSeparators(settings.database));
    return false;
}

void TStationRecords::SendPending() {
    QString error;
    if (settings.server.isEmpty() || !OpenBench(&error)) {
        retry->stop();
        return;
    }
    if (sender.Busy()) return; // its reply sends what was saved meanwhile
    std::optional<std::vector<TRun>> runs = PendingRuns(bench.Db(), &error);
    if (!runs) return KeepTrying(error);
    if (runs->empty()) {
        retry->stop();
        return;
    }
    const int sentFor = generation;
    sender.Send(settings.server, std::move(*runs),
                [this, sentFor](const TServerReply& reply) { ServerAnswered(sentFor, reply); });
}

void TStationRecords::ServerAnswered(int sentFor, const TServerReply& reply) {
    if (sentFor != generation) return SendPending(); // the settings changed on the way
    QString error = reply.result.error;
    QString notTaken;
    if (OpenBench(&notTaken)) notTaken = TakeConfirmed(bench.Db(), reply);
    if (error.isEmpty()) error = notTaken;
    if (!error.isEmpty()) return KeepTrying(error);
    lastServerError.clear();
    retry->stop();
    if (!PendingRunIds(bench.Db()).isEmpty()) SendPending(); // saved while this send was on its way
}

void TStationRecords::KeepTrying(const QString& error) {
    lastServerError = WithoutPasswords(error);
    if (!retry->isActive()) retry->start();
}

int TStationRecords::Pending() {
    QString error;
    if (!OpenBench(&error)) return 0;
    return static_cast<int>(PendingRunIds(bench.Db()).size());
}

QString TStationRecords::Status() {
    QString text = QStringLiteral("Records: %1").arg(settings.database);
    if (settings.server.isEmpty()) return text;
    const int pending = Pending();
    if (pending == 0) return text + QStringLiteral("; the line's server has every run.");
    if (sender.Busy())
        return text + QStringLiteral("; %1 run(s) on the way to the line's server.").arg(pending);
    return text + QStringLiteral("; %1 run(s) wait for the line's server").arg(pending) +
           (lastServerError.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + lastServerError);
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

TStationRecords& StationRecords() {
    std::unique_ptr<TStationRecords>& instance = Instance();
    if (!instance) instance = std::make_unique<TStationRecords>();
    return *instance;
}

void ResetStationRecords() {
    Instance().reset();
}
