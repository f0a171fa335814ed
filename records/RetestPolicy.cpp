/*
 * Converts the retest policy between name and value rows, the TRetestPolicy struct and words for
 * display. One set of parsers judges the text of a row and returns nothing for a value it refuses;
 * RetestPolicyValueProblem turns that into a reason, and both reading rows and setting a single
 * value go through it. CopyLineSettings moves the server's rows as plain text into the bench's
 * file, where LoadLinePolicy can read them as it does on the server. ShiftStartOf relies on the
 * ascending shift starts that the parsing produces.
 */
#include "records/RetestPolicy.h"

#include "records/RecordSchema.h"
#include "records/SqlCalls.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>

namespace {
// These names are the keys stored in the line_policy table and in the settings file. Renaming one
// here turns rows already stored into unknown names, which are reported and leave the default in
// force.
const QString FailsBeforeRework = QStringLiteral("fails_before_rework");
const QString PassedAgainName = QStringLiteral("passed_again");
const QString RepairsBeforeScrap = QStringLiteral("repairs_before_scrap");
const QString ReferenceEveryShift = QStringLiteral("reference_every_shift");
const QString ShiftStarts = QStringLiteral("shift_starts");
constexpr int MostCount = 1000;

// Zero is accepted because it stands for no limit; negatives, text that is no whole number and
// values above MostCount are refused. " 12 " gives 12, while "-1" and "1001" give nothing.
std::optional<int> CountOf(const QString& value) {
    bool number = false;
    const int n = value.trimmed().toInt(&number);
    if (!number || n < 0 || n > MostCount) return std::nullopt;
    return n;
}

std::optional<PassedAgain> PassedAgainOf(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("refuse")) return PassedAgain::Refuse;
    if (v == QLatin1String("warn")) return PassedAgain::Warn;
    if (v == QLatin1String("allow")) return PassedAgain::Allow;
    return std::nullopt;
}

// Reads more spellings than the yes and no that RetestPolicyRows writes, in upper or lower case.
// An empty value is refused rather than taken as no.
std::optional<bool> YesNoOf(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1")) return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0")) return false;
    return std::nullopt;
}

// "06:00 14:00 22:00": times of day, blank- or comma-separated, at least one; in order.
std::optional<std::vector<QTime>> ShiftsOf(const QString& value) {
    std::vector<QTime> times;
    for (const QString& word : QString(value)
                                   .replace(QLatin1Char(','), QLatin1Char(' '))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QTime time = QTime::fromString(word, QStringLiteral("H:mm"));
        // One unreadable word refuses the whole value, and so does a 25th time: the limit counts
        // words before duplicates are dropped.
        if (!time.isValid() || times.size() >= 24) return std::nullopt;
        times.push_back(time);
    }
    if (times.empty()) return std::nullopt;
    // std::unique drops equal neighbours only, so the sort has to come first: "14:00 06:00 14:00"
    // becomes 06:00 14:00.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

const char* PassedAgainText(PassedAgain value) {
    switch (value) {
    case PassedAgain::Refuse: return "refuse";
    case PassedAgain::Warn: return "warn";
    case PassedAgain::Allow: return "allow";
    }
    return "warn";
}
} // namespace

const QStringList& RetestPolicyNames() {
    static const QStringList names = {FailsBeforeRework, PassedAgainName, RepairsBeforeScrap,
                                      ReferenceEveryShift, ShiftStarts};
    return names;
}

// Picks the parser by the row's name, and a name that matches none is itself a problem. The quoted
// value is cut to 40 characters, which keeps the message short when a row holds a long text.
QString RetestPolicyValueProblem(const QString& name, const QString& value) {
    if (name == FailsBeforeRework || name == RepairsBeforeScrap)
        return CountOf(value) ? QString()
                              : QStringLiteral("%1 is a count from 0 (no limit) to %2, not \"%3\"")
                                    .arg(name)
                                    .arg(MostCount)
                                    .arg(value.left(40));
    if (name == PassedAgainName)
        return PassedAgainOf(value)
                   ? QString()
                   : QStringLiteral("%1 is refuse, warn or allow, not \"%2\"").arg(name, value.left(40));
    if (name == ReferenceEveryShift)
        return YesNoOf(value) ? QString()
                              : QStringLiteral("%1 is yes or no, not \"%2\"").arg(name, value.left(40));
    if (name == ShiftStarts)
        return ShiftsOf(value)
                   ? QString()
                   : QStringLiteral(
                         "%1 are the times the shifts start, e.g. \"06:00 14:00 22:00\", not \"%2\"")
                         .arg(name, value.left(40));
    return QStringLiteral("the line's policy has no \"%1\" (it has %2)")
        .arg(name.left(40), RetestPolicyNames().join(QStringLiteral(", ")));
}

TRetestPolicy RetestPolicyFromRows(const std::map<QString, QString>& rows, QStringList* problems) {
    TRetestPolicy policy;
    for (const auto& [name, value] : rows) {
        const QString problem = RetestPolicyValueProblem(name, value);
        if (!problem.isEmpty()) {
            if (problems)
                *problems << QStringLiteral("The retest policy's %1; the default holds.").arg(problem);
            continue;
        }
        // The optionals are dereferenced without a test because a refused value was skipped above.
        // That holds only while each name uses the same parser here as in
        // RetestPolicyValueProblem.
        if (name == FailsBeforeRework) policy.failsBeforeRework = *CountOf(value);
        if (name == RepairsBeforeScrap) policy.repairsBeforeScrap = *CountOf(value);
        if (name == PassedAgainName) policy.passedAgain = *PassedAgainOf(value);
        if (name == ReferenceEveryShift) policy.referenceEveryShift = *YesNoOf(value);
        if (name == ShiftStarts) policy.shiftStarts = *ShiftsOf(value);
    }
    return policy;
}

// Writes forms that the parsers above read back, so rows made here give the same policy again; the
// default shift starts become "06:00 14:00 22:00".
std::map<QString, QString> RetestPolicyRows(const TRetestPolicy& policy) {
    QStringList shifts;
    for (const QTime& time : policy.shiftStarts)
        shifts << time.toString(QStringLiteral("HH:mm"));
    return {{FailsBeforeRework, QString::number(policy.failsBeforeRework)},
            {PassedAgainName, QString::fromLatin1(PassedAgainText(policy.passedAgain))},
            {RepairsBeforeScrap, QString::number(policy.repairsBeforeScrap)},
            {ReferenceEveryShift, policy.referenceEveryShift ? QStringLiteral("yes") : QStringLiteral("no")},
            {ShiftStarts, shifts.join(QLatin1Char(' '))}};
}

std::optional<TRetestPolicy> LoadLinePolicy(QSqlDatabase& db, QStringList* problems, QString* error) {
    // A database below this schema version is not asked for the table and simply gets the
    // defaults. An empty optional is left to mean that the query failed, with the reason in error.
    if (RecordSchemaVersionOf(db) < TraceabilitySchemaVersion) return TRetestPolicy();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT name, value FROM line_policy"));
    if (!ExecQuery(query, error)) return std::nullopt;
    std::map<QString, QString> rows;
    while (query.next())
        rows[query.value(0).toString()] = query.value(1).toString();
    return RetestPolicyFromRows(rows, problems);
}

// The value is checked before the database is touched, and error must point to a string, since a
// refusal writes to it untested. Setting a name a second time replaces its value instead of adding
// a row.
bool SetLinePolicyValue(QSqlDatabase& db, const QString& name, const QString& value, QString* error) {
    if (const QString problem = RetestPolicyValueProblem(name, value); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO line_policy (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE "
                       "SET value = excluded.value"));
    query.addBindValue(name);
    query.addBindValue(value.trimmed());
    return ExecQuery(query, error);
}

// Both server queries run before the bench's transaction opens, so a query that the server refuses
// returns with the bench's earlier copy untouched. Policy values are not checked here; a bad one
// is reported when the bench's policy is loaded.
QString CopyLineSettings(QSqlDatabase& server, QSqlDatabase& bench) {
    QString error;
    std::vector<std::pair<QString, QString>> policy;
    std::vector<QStringList> references;
    {
        QSqlQuery query(server);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT name, value FROM line_policy"));
        if (!ExecQuery(query, &error)) return error;
        while (query.next())
            policy.emplace_back(query.value(0).toString(), query.value(1).toString());
    }
    {
        QSqlQuery query(server);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT serial_number, added_by, added_utc FROM reference_units"));
        if (!ExecQuery(query, &error)) return error;
        while (query.next())
            references.push_back(
                {query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    }
    if (!bench.transaction()) return bench.lastError().text().simplified();
    QSqlQuery query(bench);
    const auto run = [&](const QString& sql, const QStringList& values) {
        query.prepare(sql);
        for (const QString& value : values)
            query.addBindValue(NotNull(value));
        return ExecQuery(query, &error);
    };
    // The old rows go first, so that a row removed on the server also disappears from the bench.
    // After the first failure the && chain runs no further statement, and error keeps the text of
    // the one that failed.
    bool done = run(QStringLiteral("DELETE FROM line_policy"), {}) &&
                run(QStringLiteral("DELETE FROM reference_units"), {}) &&
                run(QStringLiteral("DELETE FROM line_copy"), {});
    for (const auto& [name, value] : policy)
        done =
            done && run(QStringLiteral("INSERT INTO line_policy (name, value) VALUES (?, ?)"), {name, value});
    for (const QStringList& unit : references)
        done = done &&
               run(QStringLiteral(
                       "INSERT INTO reference_units (serial_number, added_by, added_utc) VALUES (?, ?, ?)"),
                   unit);
    // The table was emptied above, so it holds just this one time, and the time is committed
    // together with the rows it describes.
    done = done && run(QStringLiteral("INSERT INTO line_copy (copied_utc) VALUES (?)"),
                       {QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
    query.finish();
    if (done && bench.commit()) return {};
    // An empty error here means that the statements ran and the commit failed. Its text is taken
    // before the rollback, which could replace the connection's last error.
    if (error.isEmpty()) error = bench.lastError().text().simplified();
    bench.rollback();
    return error;
}

QDateTime LineSettingsCopied(QSqlDatabase& bench) {
    if (RecordSchemaVersionOf(bench) < TraceabilitySchemaVersion) return {};
    QSqlQuery query(bench);
    // MAX returns a row even when the table is empty. Its value is then NULL, which reads as an
    // empty text and gives an invalid time, the answer for never.
    if (!query.exec(QStringLiteral("SELECT MAX(copied_utc) FROM line_copy")) || !query.next()) return {};
    QDateTime when = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
    when.setTimeSpec(Qt::UTC);
    return when;
}

// Walks today's starts from the latest back and takes the first that is not after now, in now's
// own time zone. With starts at 06:00, 14:00 and 22:00, 13:30 gives today's 06:00, 14:00 gives
// 14:00 itself, and 05:59 passes all three and gives yesterday's 22:00. The starts must be in
// ascending order, and an empty list is replaced by the default one.
QDateTime ShiftStartOf(const TRetestPolicy& policy, const QDateTime& now) {
    const std::vector<QTime>& starts =
        policy.shiftStarts.empty() ? TRetestPolicy().shiftStarts : policy.shiftStarts;
    const QDate today = now.date();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const QDateTime start(today, *it, now.timeZone());
        if (start <= now) return start;
    }
    return QDateTime(today.addDays(-1), starts.back(), now.timeZone());
}

// A limit of 0 is put into words as no limit, and the reference unit is mentioned only when the
// policy asks for it.
QString RetestPolicyText(const TRetestPolicy& policy) {
    QStringList parts;
    parts << (policy.failsBeforeRework > 0
                  ? QStringLiteral("to rework after %1 failed run(s) without a repair")
                        .arg(policy.failsBeforeRework)
                  : QStringLiteral("no limit of failed runs"));
    parts << (policy.passedAgain == PassedAgain::Refuse ? QStringLiteral("a passed unit is not tested again")
              : policy.passedAgain == PassedAgain::Warn
                  ? QStringLiteral("a passed unit is tested again with a warning")
                  : QStringLiteral("a passed unit may be tested again"));
    parts << (policy.repairsBeforeScrap > 0
                  ? QStringLiteral("scrap after %1 repair(s)").arg(policy.repairsBeforeScrap)
                  : QStringLiteral("no limit of repairs"));
    if (policy.referenceEveryShift) parts << QStringLiteral("a reference unit on every jig each shift");
    return parts.join(QStringLiteral(", "));
}
