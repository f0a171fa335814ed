/*
 * Turns the query of an address into a TRunFilter: unknown keys are refused first, then the period
 * is settled, then the model, and the station is taken as it stands. The first value that does not
 * read ends the work with an error text and false. Days become QDate for the checks and go back
 * into the filter as ISO text. A model that is refused leaves the days already set, so the filter
 * is of use only after true.
 */
#include "line/AnswerFilter.h"

#include "decoders/Models.h"

namespace {
bool DayOf(const QString& text, QDate* day) {
    *day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The length is checked beside the parse, so only the full ten characters pass; *day is
    // overwritten even on false.
    return text.size() == 10 && day->isValid();
}

QString Value(const QUrlQuery& question, const char* key) {
    // A key that is absent, empty or blank gives the same empty string, which the caller reads as
    // "not asked".
    return question.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).trimmed();
}
} // namespace

bool FilterOfQuestion(const QUrlQuery& question, const QStringList& keys, const QDate& today,
                      TRunFilter* filter, QString* error) {
    for (const auto& [key, value] : question.queryItems()) {
        if (!keys.contains(key)) {
            *error = QStringLiteral("this page takes no \"%1\" (%2)")
                         .arg(key.left(40), keys.join(QStringLiteral(", ")));
            return false;
        }
    }
    const QString fromText = Value(question, "from");
    const QString toText = Value(question, "to");
    QDate from;
    QDate to = today;
    if (!toText.isEmpty() && !DayOf(toText, &to)) {
        *error = QStringLiteral("\"%1\" is no date (yyyy-mm-dd)").arg(toText.left(40));
        return false;
    }
    // Counts back from the end day with both ends included: to 2024-05-10 with 7 days gives from
    // 2024-05-04.
    if (fromText.isEmpty())
        from = to.addDays(1 - DefaultPeriodDays);
    else if (!DayOf(fromText, &from)) {
        *error = QStringLiteral("\"%1\" is no date (yyyy-mm-dd)").arg(fromText.left(40));
        return false;
    }
    if (from > to) {
        *error = QStringLiteral("from %1 is after to %2")
                     .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        return false;
    }
    filter->fromDay = from.toString(Qt::ISODate);
    filter->toDay = to.toString(Qt::ISODate);
    if (const QString model = Value(question, "model"); !model.isEmpty()) {
        QStringList names;
        for (const TModel& known : Models()) {
            const QString name = QString::fromLatin1(known.name);
            if (name.compare(model, Qt::CaseInsensitive) == 0) filter->model = name;
            names << name;
        }
        // Works only if filter->model came in empty; a value left from before would let an unknown
        // model through.
        if (filter->model.isEmpty()) {
            *error = QStringLiteral("\"%1\" is no model (%2)")
                         .arg(model.left(40), names.join(QStringLiteral(", ")));
            return false;
        }
    }
    filter->station = Value(question, "station");
    return true;
}
