// policy and policy set: the line's retest policy, where it comes from, and one of its values
// changed on the line's server.
#include "Commands.h"
#include "ToolDatabase.h"
#include "ToolOutput.h"
#include "outcome/Run.h"
#include "records/RecordsSettings.h"
#include "records/RetestPolicy.h"

namespace {
// Walks RetestPolicyNames for the order, because the map would sort the rows by name. Each name
// must have a row in RetestPolicyRows: at() throws on a missing one. Names should stay under 24
// characters to keep a gap before the value.
QString PolicyText(const TRetestPolicy& policy, const QStringList& problems) {
    const std::map<QString, QString> rows = RetestPolicyRows(policy);
    QString out;
    for (const QString& name : RetestPolicyNames())
        out += QStringLiteral("  ") + name.leftJustified(24) + Printable(rows.at(name)) + QLatin1Char('\n');
    out += QStringLiteral("That is: %1.\n").arg(RetestPolicyText(policy));
    for (const QString& problem : problems)
        out += Printable(problem) + QLatin1Char('\n');
    return out;
}
} // namespace

// Shows the policy from the first source that applies: the server when it is the one opened, then
// the copy in the bench's file, then the settings file of a bench alone. Each case prints its own
// heading, so the reader knows whose values these are.
void PolicyCommand(const TToolCall& call) {
    TRecordConnection db;
    OpenForReading(call.args, db);
    QStringList problems;
    QString error;
    const std::optional<TRetestPolicy> policy = LoadLinePolicy(db.Db(), &problems, &error);
    if (!policy) Fail(error);
    if (OnServer(call.args)) {
        Print(QStringLiteral(
                  "The line's retest policy, from its server (table line_policy; a value it does not "
                  "hold is the default):\n") +
              PolicyText(*policy, problems));
        return;
    }
    // The time of the copy tells whether there is one. When it is not valid, the policy loaded
    // above is set aside and the settings file is shown instead.
    const QDateTime copied = LineSettingsCopied(db.Db());
    if (copied.isValid()) {
        Print(QStringLiteral("The line's retest policy as this bench's file last copied it from the line's "
                             "server, at %1:\n")
                  .arg(RunTimeText(copied.toLocalTime())) +
              PolicyText(*policy, problems));
        return;
    }
    // The settings' problems are narrowed to those whose text contains "retest policy", so the
    // wording of those messages matters here: one without these words would not be printed.
    const TRecordsSettings settings = LoadRecordsSettings();
    Print(QStringLiteral(
              "This bench's file holds no copy of a line's retest policy (a bench of a line copies it "
              "from the server at every contact). A bench alone follows the [policy] section of %1 in "
              "this folder:\n")
              .arg(QLatin1String(RecordsSettingsFileName)) +
          PolicyText(settings.policy, settings.problems.filter(QStringLiteral("retest policy"))));
}

// The target and the value are both checked before the database is opened, so a refused call
// leaves the server untouched.
void PolicySetCommand(const TToolCall& call) {
    const QString name = call.words.value(0);
    const QString value = call.words.value(1);
    if (!OnServer(call.args))
        Fail(
            QStringLiteral("policy set changes the line's policy on its server: give --server. A bench alone "
                           "keeps its policy in the [policy] section of %1 (%2=%3 there)")
                .arg(QLatin1String(RecordsSettingsFileName), name, value));
    if (const QString problem = RetestPolicyValueProblem(name, value); !problem.isEmpty()) Fail(problem);
    TRecordConnection db;
    OpenForWriting(call.args, db);
    QString error;
    if (!SetLinePolicyValue(db.Db(), name, value, &error)) Fail(error);
    // The message shows the value without surrounding blanks, while SetLinePolicyValue gets it as
    // typed.
    Print(Printable(QStringLiteral("%1 is %2 on the line's server; each bench takes it at its next contact.")
                        .arg(name, value.trimmed())) +
          QLatin1Char('\n'));
}
