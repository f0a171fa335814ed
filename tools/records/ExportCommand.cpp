// export: every run the filters select, CSV one line per step or JSON one object per run, to
// standard output or, whole or not at all, to a file.
#include "Commands.h"
#include "ToolDatabase.h"
#include "ToolFilters.h"
#include "ToolOutput.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

void ExportCommand(const TToolCall& call) {
    const bool csv = call.IsSet("csv");
    if (csv == call.IsSet("json")) Fail(QStringLiteral("export needs one of --csv and --json"));
    const TRunFilter filter = FilterOf(call.args);
    TRecordConnection db;
    OpenForReading(call.args, db);
    const ExportFormat format = csv ? ExportFormat::Csv : ExportFormat::Json;
    QString error;
    const auto progress = [](int done, int total) {
        std::fprintf(stderr, "velmar-records: exported %d of %d runs\n", done, total);
    };
    const QString output = call.Value("output");
    if (output.isEmpty()) {
        // What went out before a failure cannot be taken back: the status and stderr say it.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) Fail(out.errorString());
        const bool whole = ExportRuns(db.Db(), filter, format, out, &error, progress);
        if (!whole || !out.flush())
            Fail(QStringLiteral("the export on standard output is incomplete: %1")
                     .arg(whole ? out.errorString() : error));
        return;
    }
    // Written beside the file and put in its place only when whole: a failed export leaves the
    // file as it was (the unfinished one is removed as the exception unwinds).
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly)) Fail(QStringLiteral("%1: %2").arg(output, out.errorString()));
    if (!ExportRuns(db.Db(), filter, format, out, &error, progress))
        Fail(QStringLiteral("the export stopped, %1 is not written: %2").arg(output, error));
    if (!out.commit()) Fail(QStringLiteral("%1: %2").arg(output, out.errorString()));
}
