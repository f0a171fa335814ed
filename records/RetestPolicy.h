#pragma once
// The line's retest policy: how often a unit may fail before it must go to rework, whether a
// unit that passed may be tested again, how many repairs before it is scrap, and whether every
// jig tests a reference unit each shift before its first unit. Kept as name and value rows: in
// the line_policy table of the line's server (copied into each bench's file at every contact, so
// that it holds while the server is away), or in the [policy] section of the bench's records
// settings file for a bench alone.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

#include <map>
#include <optional>
#include <vector>

enum class PassedAgain { Refuse, Warn, Allow };

struct TRetestPolicy {
    int failsBeforeRework = 3; // failed runs since the last repair that send a unit to rework; 0: never
    PassedAgain passedAgain = PassedAgain::Warn;
    int repairsBeforeScrap = 3; // repairs after which a unit that fails again is scrap; 0: never
    bool referenceEveryShift = false;
    std::vector<QTime> shiftStarts = {QTime(6, 0), QTime(14, 0), QTime(22, 0)};
};

// The rows' names: fails_before_rework, passed_again (refuse, warn, allow), repairs_before_scrap,
// reference_every_shift (yes, no), shift_starts ("06:00 14:00 22:00").
const QStringList& RetestPolicyNames();
// The policy of rows; the default for a name missing, and for a value that does not read (told in
// problems, one sentence each). Unknown names are told too.
TRetestPolicy RetestPolicyFromRows(const std::map<QString, QString>& rows, QStringList* problems);
std::map<QString, QString> RetestPolicyRows(const TRetestPolicy& policy);
// Why value is no value of name; empty when it is.
QString RetestPolicyValueProblem(const QString& name, const QString& value);

// The policy in db's line_policy table (the defaults where it holds none).
std::optional<TRetestPolicy> LoadLinePolicy(QSqlDatabase& db, QStringList* problems, QString* error);
// Sets one row of the line's policy (its owner, on the server; a bench alone keeps its policy in
// its settings file).
bool SetLinePolicyValue(QSqlDatabase& db, const QString& name, const QString& value, QString* error);

// Copies the line's policy and reference units from the server into the bench's file, in one
// transaction of the bench's, and notes the time. Empty, or why it could not.
QString CopyLineSettings(QSqlDatabase& server, QSqlDatabase& bench);
// When the bench last had the line's policy from its server; invalid when never.
QDateTime LineSettingsCopied(QSqlDatabase& bench);

// The start of the shift that now falls in (the last shift start at or before now, yesterday's
// last when now is before the first).
QDateTime ShiftStartOf(const TRetestPolicy& policy, const QDateTime& now);
// The policy in words for the run column: "to rework after 3 failed runs, a passed unit is
// tested again with a warning, scrap after 3 repairs".
QString RetestPolicyText(const TRetestPolicy& policy);
