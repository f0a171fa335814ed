/*
 * Builds one TRunFilter from the command line's options. FilterOf first copies the values,
 * bringing model and verdict to one spelling, and then checks the days and the verdict. Fail
 * throws at the first bad value, so a filter that is returned has passed every check; empty fields
 * skip them.
 */
#include "ToolFilters.h"

#include "ToolOutput.h"
#include "decoders/Models.h"

#include <QDate>
#include <QStringList>

const QStringList& FilterOptions() {
    static const QStringList names = {QStringLiteral("serial"),  QStringLiteral("model"),
                                      QStringLiteral("verdict"), QStringLiteral("station"),
                                      QStringLiteral("day"),     QStringLiteral("from"),
                                      QStringLiteral("to")};
    return names;
}

QString ModelNamed(const QString& name) {
    QStringList names;
    for (const TModel& model : Models()) {
        const QString known = QString::fromLatin1(model.name);
        if (known.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return known;
        names << known;
    }
    // Reached only when no model matched, so names holds the full list by now.
    Fail(QStringLiteral("\"%1\" is no model (%2)").arg(name, names.join(QStringLiteral(", "))));
}

TRunFilter FilterOf(const QCommandLineParser& args) {
    TRunFilter filter;
    filter.serialNumber = args.value(QStringLiteral("serial"));
    if (args.isSet(QStringLiteral("model"))) filter.model = ModelNamed(args.value(QStringLiteral("model")));
    filter.verdict = args.value(QStringLiteral("verdict")).toUpper();
    filter.station = args.value(QStringLiteral("station"));
    filter.fromDay = args.value(QStringLiteral("from"));
    filter.toDay = args.value(QStringLiteral("to"));
    if (args.isSet(QStringLiteral("day"))) {
        if (args.isSet(QStringLiteral("from")) || args.isSet(QStringLiteral("to")))
            Fail(QStringLiteral("--day is the whole period: give it without --from and --to"));
        filter.fromDay = filter.toDay = args.value(QStringLiteral("day"));
    }
    // Both tests are needed: 2024-02-30 has ten characters but is no day, and the fixed length is
    // what the comparison below relies on.
    for (const QString& day : {filter.fromDay, filter.toDay})
        if (!day.isEmpty() &&
            (day.size() != 10 || !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid()))
            Fail(QStringLiteral("\"%1\" is no date (yyyy-mm-dd)").arg(day));
    // Comparing the text orders the days because the year comes first and every part is
    // zero-padded: 2024-09-30 sorts before 2024-10-01. Equal days pass, as --day needs.
    if (!filter.fromDay.isEmpty() && !filter.toDay.isEmpty() && filter.fromDay > filter.toDay)
        Fail(QStringLiteral("--from %1 is after --to %2").arg(filter.fromDay, filter.toDay));
    if (!filter.verdict.isEmpty() && filter.verdict != QLatin1String("PASS") &&
        filter.verdict != QLatin1String("FAIL") && filter.verdict != QLatin1String("INCOMPLETE"))
        Fail(QStringLiteral("\"%1\" is no verdict (PASS, FAIL or INCOMPLETE)").arg(filter.verdict));
    return filter;
}
