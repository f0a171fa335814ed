#include "records/UnitLookup.h"

#include "records/RecordConnection.h"
#include "records/RecordSchema.h"

#include <QFile>

namespace {
// A look-up is for an operator who has just scanned: the server gets this long per statement.
constexpr int LookupStatementMs = 5000;

bool Decide(TUnitLookup& found, QSqlDatabase& db) {
    QString error;
    std::optional<TUnitHistory> history = LoadUnitHistory(db, found.asked.serialNumber, &error);
    if (!history) {
        found.error = error;
        return false;
    }
    found.history = std::move(*history);
    if (found.policy.referenceEveryShift && !found.history.referenceUnit) {
        const std::optional<bool> had =
            ReferenceRunSince(db, found.asked.station, ShiftStartOf(found.policy, found.asked.now), &error);
        if (!had) {
            found.error = error;
            return false;
        }
        found.referenceThisShift = *had;
    }
    found.status = UnitStatusOf(found.history, found.policy);
    found.decision = DecideAtScan(found.history, found.policy, found.referenceThisShift);
    found.answered = true;
    return true;
}

bool FromServer(TUnitLookup& found) {
    TServerAddress address;
    if (!ParseServerAddress(found.asked.serverAddress, &address, &found.serverError)) return false;
    TRecordConnection server;
    TServerSession session;
    session.use = ServerUse::Reading;
    session.statementTimeoutMs = LookupStatementMs;
    if (!server.OpenServer(address, &found.serverError, session)) return false;
    QString error;
    std::optional<TRetestPolicy> policy = LoadLinePolicy(server.Db(), &found.policyProblems, &error);
    if (!policy) {
        found.serverError = error;
        return false;
    }
    found.policy = *policy;
    if (!Decide(found, server.Db())) {
        found.serverError = found.error;
        found.error.clear();
        return false;
    }
    found.fromServer = true;
    // Kept on the bench for when the server is away.
    if (RecordSchemaVersionOf(server.Db()) >= TraceabilitySchemaVersion) {
        TRecordConnection bench;
        if (QFile::exists(found.asked.benchPath) && bench.OpenBenchFile(found.asked.benchPath, &error))
            CopyLineSettings(server.Db(), bench.Db());
    }
    return true;
}
} // namespace

QString TUnitLookup::SourceText() const {
    if (fromServer) return QStringLiteral("the line's server");
    if (!offline) return QStringLiteral("this bench's records");
    QString text = QStringLiteral("this bench's records only: the line's server did not answer");
    text += policyCopied.isValid()
                ? QStringLiteral("; the line's policy as this bench had it on %1")
                      .arg(policyCopied.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                : QStringLiteral("; this bench has never had the line's policy, its own settings' holds");
    return text;
}

TUnitLookup LookUpUnit(const TUnitLookupAsk& ask) {
    TUnitLookup found;
    found.asked = ask;
    found.policy = ask.benchPolicy;
    if (!ask.serverAddress.isEmpty()) {
        if (!ask.benchOnly && FromServer(found)) return found;
        found.offline = true;
        found.serverError = ask.benchOnly ? QStringLiteral("not asked, its answer was still on its way")
                                          : WithoutPasswords(found.serverError);
        found.history = {};
        found.policy = ask.benchPolicy; // until the bench's copy of the line's says otherwise
        found.policyProblems.clear();
        found.referenceThisShift = true;
    }
    // A bench that has saved nothing yet knows nothing of the unit; the look-up makes no file.
    if (!QFile::exists(ask.benchPath)) {
        found.status = UnitStatusOf(found.history, found.policy);
        found.decision = DecideAtScan(found.history, found.policy, !found.policy.referenceEveryShift);
        found.answered = true;
        return found;
    }
    TRecordConnection bench;
    if (!bench.OpenBenchFile(ask.benchPath, &found.error, BenchFileUse::Reading)) return found;
    if (found.offline) {
        found.policyCopied = LineSettingsCopied(bench.Db());
        QString error;
        if (found.policyCopied.isValid())
            found.policy =
                LoadLinePolicy(bench.Db(), &found.policyProblems, &error).value_or(TRetestPolicy());
        else
            found.policy = ask.benchPolicy;
    }
    Decide(found, bench.Db());
    return found;
}
