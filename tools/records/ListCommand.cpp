// list: the runs the filters select, oldest first, with their count; or CSV.
#include "Commands.h"
#include "TextTable.h"
#include "ToolDatabase.h"
#include "ToolFilters.h"
#include "ToolOutput.h"

// The cells of a row must follow the order of the headings, since the table matches them by
// position only.
void ListCommand(const TToolCall& call) {
    const TRunFilter filter = FilterOf(call.args);
    TRecordConnection db;
    OpenForReading(call.args, db);
    QString error;
    const auto runs = ListRuns(db.Db(), filter, &error);
    // No value means the query failed. An empty list is a valid answer and prints the headings
    // with "0 runs".
    if (!runs) Fail(error);
    TTextTable table({{QStringLiteral("RUN")},
                      {QStringLiteral("STARTED")},
                      {QStringLiteral("SERIAL")},
                      {QStringLiteral("MODEL")},
                      {QStringLiteral("VERDICT")},
                      {QStringLiteral("STATION")},
                      {QStringLiteral("OPERATOR")}});
    for (const TRunSummary& run : *runs)
        table.Add({run.runId, run.started, run.serialNumber, run.model, run.verdict, run.station,
                   run.operatorName});
    // The count line is left out of the CSV, where it would read as one more record.
    if (call.IsSet("csv")) {
        PrintBytes(table.Csv());
        return;
    }
    Print(table.Text() + QString::fromLatin1(runs->size() == 1 ? "%1 run\n" : "%1 runs\n").arg(runs->size()));
}
