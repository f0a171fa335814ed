// velmar-records: what the line's records say, from a bench's SQLite file or the line's server,
// and what a repair bench or the line's engineer records beside the runs. The commands are in
// tools/records/ (Commands.h), one file each or a few that belong together; here the command
// line is read and each command given the options it takes. Errors are one line on stderr, with
// exit status 2.
#include "Commands.h"
#include "ToolFilters.h"
#include "ToolOutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {
// One row of the table that drives the tool: CommandOf picks a row by name, Run and CheckOptions
// hold the command line against its limits, and HelpText prints it. A new command therefore needs
// only a row here and its function.
struct TCommand {
    const char* name;  // one word, or two for a command of a group ("repair add")
    const char* usage; // its words and options, for --help
    const char* what;
    // Counts the words after the command's own name, so "repair add SN1" has one word, not three.
    int leastWords;
    int mostWords;
    const char* needs;   // what its words are, when too few are given
    QStringList options; // the options it takes besides --db and --server
    // Called last in Run, once the word count and the options have passed. It returns nothing: a
    // normal return ends in exit status 0, and a failure has to be thrown as TToolFailure for main
    // to report it.
    void (*run)(const TToolCall&);
};

const QStringList& Filters() {
    return FilterOptions();
}

// Works on a copy, so the list behind Filters() keeps the option for the other commands. yield
// uses it to leave out "verdict", and CheckOptions then refuses "yield --verdict".
QStringList FiltersBut(const QString& left) {
    QStringList filters = Filters();
    filters.removeAll(left);
    return filters;
}

// Built on the first call and constant afterwards, so the references and pointers to rows that
// CommandOf hands out stay valid until the program ends. The order of the rows is the order shown
// in the help and in error messages.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"list", "[FILTERS] [--csv]", "the runs the filters select, oldest first", 0, 0, "",
         Filters() + QStringList{QStringLiteral("csv")}, ListCommand},
        {"show",
         "RUN|SERIAL [--all]",
         "one run with its steps, counters and context: a run id, a unique prefix of one (at least 4 "
         "characters) or a serial number (the unit's latest run; --all every run of the unit)",
         1,
         1,
         "one run id, run id prefix or serial number",
         {QStringLiteral("all")},
         ShowCommand},
        {"export", "--csv|--json [FILTERS] [--output FILE]",
         "the selected runs with their steps (CSV one line per step, JSON one object per run)", 0, 0, "",
         Filters() + QStringList{QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("output")},
         ExportCommand},
        {"yield", "[FILTERS but --verdict] [--retests] [--csv]",
         "per model, day and station: runs by verdict, report yield, units with their first-pass, "
         "second-pass "
         "and final yields; --retests: per station and step the retests and the fails that passed on retest "
         "without a repair",
         0, 0, "",
         FiltersBut(QStringLiteral("verdict")) +
             QStringList{QStringLiteral("csv"), QStringLiteral("retests")},
         YieldCommand},
        {"history",
         "SERIAL [--csv]",
         "a unit's runs, repairs and scrap in time order, and its status",
         1,
         1,
         "the unit's serial number",
         {QStringLiteral("csv")},
         HistoryCommand},
        {"repair add",
         "SERIAL --run RUN --code CODE [--parts TEXT] --by NAME [--note TEXT]",
         "records a repair against a failed run of the unit (the run by its id or a unique prefix)",
         1,
         1,
         "the unit's serial number",
         {QStringLiteral("run"), QStringLiteral("code"), QStringLiteral("parts"), QStringLiteral("by"),
          QStringLiteral("note")},
         RepairAddCommand},
        {"repair list",
         "[SERIAL]",
         "the repairs (of one unit), oldest first",
         0,
         1,
         "",
         {},
         RepairListCommand},
        {"scrap",
         "SERIAL --by NAME --reason TEXT",
         "takes the unit out of production",
         1,
         1,
         "the unit's serial number",
         {QStringLiteral("by"), QStringLiteral("reason")},
         ScrapCommand},
        {"reference add",
         "SERIAL [--by NAME]",
         "makes the unit one of the line's reference units",
         1,
         1,
         "the unit's serial number",
         {QStringLiteral("by")},
         ReferenceAddCommand},
        {"reference remove",
         "SERIAL",
         "the unit is no longer a reference unit",
         1,
         1,
         "the unit's serial number",
         {},
         ReferenceRemoveCommand},
        {"reference list", "[SERIAL]", "the line's reference units", 0, 1, "", {}, ReferenceListCommand},
        {"policy", "", "the line's retest policy and where it comes from", 0, 0, "", {}, PolicyCommand},
        {"policy set",
         "NAME VALUE",
         "sets one value of the line's retest policy on its server",
         2,
         2,
         "a name and a value (fails_before_rework, passed_again, repairs_before_scrap, "
         "reference_every_shift, "
         "shift_starts)",
         {},
         PolicySetCommand},
        {"outbox",
         "",
         "the bench's runs, repairs and scraps the line's server has not confirmed, and why",
         0,
         0,
         "",
         {},
         OutboxCommand},
        {"init-server",
         "--server ADDRESS [--bench-role ROLE]",
         "as the owner of the server's tables: makes them or brings them forward, and gives the benches' "
         "role "
         "its rights",
         0,
         0,
         "",
         {QStringLiteral("bench-role")},
         InitServerCommand},
    };
    return commands;
}

// Gives the first word of each command once, for error messages: "repair add" and "repair list"
// together give one "repair", and "policy" and "policy set" one "policy".
QString CommandNames() {
    QStringList names;
    for (const TCommand& command : Commands()) {
        const QString first = QString::fromLatin1(command.name).section(QLatin1Char(' '), 0, 0);
        if (!names.contains(first)) names << first;
    }
    return names.join(QStringLiteral(", "));
}

// Writes each command as a line with its usage, followed by its description wrapped and indented
// below. The text comes from the table, so the help follows when a row changes.
QString HelpText() {
    QString text =
        QStringLiteral("What the test records say, and what a repair bench and the line record beside "
                       "the runs.\n\nCommands:\n");
    for (const TCommand& command : Commands()) {
        text += QStringLiteral("  %1 %2").arg(QLatin1String(command.name), QLatin1String(command.usage));
        // A command with an empty usage, such as "policy" or "outbox", would otherwise end in the
        // space that separates name and usage.
        if (text.endsWith(QLatin1Char(' '))) text.chop(1);
        QString line = QStringLiteral("\n     ");
        for (const QString& word : QString::fromLatin1(command.what).split(QLatin1Char(' '))) {
            // The size includes the leading line break but not the space about to be added, so a
            // line that passes shows at most 96 characters: 96 + 1 for the space - 1 for the line
            // break.
            if (line.size() + word.size() > 96) {
                text += line;
                line = QStringLiteral("\n     ");
            }
            line += QLatin1Char(' ') + word;
        }
        // The loop writes a line only when the next word no longer fits, so the last one is still
        // pending here.
        text += line + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "FILTERS: --serial S --model M --verdict V --station HOST:PORT --day D | --from D --to D");
    return text;
}

// The command the words name: a group's command by its first two words.
const TCommand& CommandOf(const QStringList& positional, QStringList* words) {
    // Needs at least one word; Run refuses an empty command line before calling this.
    const QString first = positional.first();
    // value(1) gives an empty string when there is no second word. The name is then "list " with a
    // trailing space, which is why the comparison below also asks for more than one word.
    const QString two = first + QLatin1Char(' ') + positional.value(1);
    QStringList group;
    const TCommand* single = nullptr;
    for (const TCommand& command : Commands()) {
        const QString name = QString::fromLatin1(command.name);
        // Two matching words win over one. For "policy set NAME VALUE" the row "policy" is met
        // first and only remembered, then "policy set" matches and NAME and VALUE are left as its
        // words.
        if (positional.size() > 1 && name == two) {
            *words = positional.mid(2);
            return command;
        }
        if (name == first) single = &command;
        // Collects the second words of the group for the error message: "repair" gives "add" and
        // "list".
        if (name.startsWith(first + QLatin1Char(' '))) group << name.section(QLatin1Char(' '), 1);
    }
    // Reached when no two-word name matched. "policy foo" ends up here with "foo" as a left-over
    // word, and Run refuses it because "policy" takes none.
    if (single) {
        *words = positional.mid(1);
        return *single;
    }
    // The first word names a group but no command by itself. "repair" alone reports that it needs
    // one of add, list; "repair fix" is reported as unknown, with "repair add|list" as the choice.
    if (!group.isEmpty())
        Fail(positional.size() > 1
                 ? QStringLiteral("unknown command \"%1\" (%2 %3)")
                       .arg(two, first, group.join(QLatin1Char('|')))
                 : QStringLiteral("%1 needs one of %2").arg(first, group.join(QStringLiteral(", "))));
    // Nothing is returned after this, so the function relies on Fail not coming back.
    Fail(QStringLiteral("unknown command \"%1\" (%2)").arg(first, CommandNames()));
}

// Every option given is one the command takes.
void CheckOptions(const TCommand& command, const QCommandLineParser& args) {
    // optionNames() holds only what was given on the command line, so the default value of
    // bench-role does not make other commands fail. The loop takes a copy because the name may be
    // rewritten.
    for (QString option : args.optionNames()) {
        // The parser reports an option by the name that was typed, while the table lists only the
        // long one. Without this, "export -o FILE" would be refused.
        if (option == QLatin1String("o")) option = QStringLiteral("output");
        if (option == QLatin1String("db") || option == QLatin1String("server") ||
            command.options.contains(option))
            continue;
        Fail(QStringLiteral("%1 takes no --%2").arg(QLatin1String(command.name), option));
    }
}

// Picks the command and checks its words, the choice of database and the options, in that order,
// before the command runs. A command line refused by one of these checks never reaches the
// command's function.
void Run(const QCommandLineParser& args) {
    const QStringList positional = args.positionalArguments();
    if (positional.isEmpty()) Fail(QStringLiteral("no command (%1); see --help").arg(CommandNames()));
    QStringList words;
    const TCommand& command = CommandOf(positional, &words);
    const QString name = QString::fromLatin1(command.name);
    if (words.size() < command.leastWords)
        Fail(QStringLiteral("%1 needs %2").arg(name, QLatin1String(command.needs)));
    // With mostWords as the index, value() gives the first word too many: for "show A B" the limit
    // is 1, and the message names "B".
    if (words.size() > command.mostWords)
        Fail(QStringLiteral("%1 takes no argument \"%2\"").arg(name, words.value(command.mostWords)));
    if (args.isSet(QStringLiteral("db")) && args.isSet(QStringLiteral("server")))
        Fail(QStringLiteral("--db and --server name two databases; give one"));
    // CheckOptions lets --db pass for every command, so this is also what refuses "init-server
    // --db FILE".
    if (name == QLatin1String("init-server") && !args.isSet(QStringLiteral("server")))
        Fail(QStringLiteral(
            "init-server works on the line's server: give --server ADDRESS (its tables' owner)"));
    if (name == QLatin1String("outbox") && args.isSet(QStringLiteral("server")))
        Fail(QStringLiteral("the outbox is the bench's own: give --db FILE, not --server"));
    CheckOptions(command, args);
    command.run({args, words});
}
} // namespace

int main(int argc, char** argv) {
    // Has to exist before QCoreApplication::arguments() is used below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar-records"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMAR_VERSION));
    QCommandLineParser args;
    args.setApplicationDescription(HelpText());
    args.addHelpOption();
    args.addVersionOption();
    const QString text = QStringLiteral("text");
    // The parser knows the options of all commands at once; which of them fit the chosen command
    // is decided later by CheckOptions. An entry with a value name takes a value, one without is a
    // plain switch.
    args.addOptions({
        {QStringLiteral("db"),
         QStringLiteral(
             "The bench's records database (default: the one the records settings in this folder name)."),
         QStringLiteral("file")},
        {QStringLiteral("server"),
         QStringLiteral("The line's server instead, e.g. \"host=/run/postgresql dbname=velmar user=line\"."),
         QStringLiteral("address")},
        {QStringLiteral("serial"), QStringLiteral("Only this serial number."), QStringLiteral("serial")},
        {QStringLiteral("model"), QStringLiteral("Only this model (Aspen, Birch, Cedar, Larch; any case)."),
         QStringLiteral("model")},
        {QStringLiteral("verdict"), QStringLiteral("Only this verdict (PASS, FAIL, INCOMPLETE)."),
         QStringLiteral("verdict")},
        {QStringLiteral("station"), QStringLiteral("Only this station (host:port)."),
         QStringLiteral("station")},
        {QStringLiteral("day"), QStringLiteral("Only runs started on this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("from"), QStringLiteral("Only runs started on or after this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("to"), QStringLiteral("Only runs started on or before this day."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("csv"),
         QStringLiteral(
             "list, yield, history: CSV, a header line and one row per line; export: one line per step.")},
        {QStringLiteral("json"), QStringLiteral("export: JSON, one object per run.")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("export: write to this file."),
         QStringLiteral("file")},
        {QStringLiteral("all"), QStringLiteral("show: every run of the unit, oldest first.")},
        {QStringLiteral("retests"), QStringLiteral("yield: the retests per station and step.")},
        {QStringLiteral("run"), QStringLiteral("repair add: the failed run the repair mends."),
         QStringLiteral("run")},
        {QStringLiteral("code"), QStringLiteral("repair add: the line's repair code."),
         QStringLiteral("code")},
        {QStringLiteral("parts"), QStringLiteral("repair add: the parts replaced."), text},
        {QStringLiteral("by"),
         QStringLiteral(
             "repair add: the technician; scrap: who scraps the unit; reference add: who adds it."),
         QStringLiteral("name")},
        {QStringLiteral("note"), QStringLiteral("repair add: a note."), text},
        {QStringLiteral("reason"), QStringLiteral("scrap: why the unit is scrapped."), text},
        {QStringLiteral("bench-role"),
         QStringLiteral("init-server: the role every bench's role is a member of (default velmar_bench)."),
         QStringLiteral("role"), QStringLiteral("velmar_bench")},
    });
    // Serves the help text only; the parser does not check the number of words, Run does.
    args.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("one of the commands above, with its words"));
    try {
        // parse() only reports an error, where process() would print it and exit with status 1.
        // This way a bad option takes the same path as other failures and ends with ExitError.
        if (!args.parse(QCoreApplication::arguments())) Fail(args.errorText());
        // parse() does not act on the help and version options, so they are handled here, ahead of
        // Run, which would otherwise complain about a missing command. showHelp() and
        // showVersion() exit the program.
        if (args.isSet(QStringLiteral("help"))) args.showHelp(0);
        // Qt's own options too: process() prints them and exits.
        if (args.isSet(QStringLiteral("help-all"))) args.process(QCoreApplication::arguments());
        if (args.isSet(QStringLiteral("version"))) args.showVersion();
        Run(args);
    } catch (const TToolFailure& failure) {
        // simplified() turns line breaks and runs of spaces into single spaces, so a message of
        // several lines still prints as one. The temporary UTF-8 bytes live until the end of the
        // statement, long enough for fprintf.
        std::fprintf(stderr, "velmar-records: %s\n",
                     Printable(failure.message.simplified()).toUtf8().constData());
        return ExitError;
    }
    return 0;
}
