#pragma once
// The questions of the pages' addresses (?from=&to=&model=&station=) as the records library's
// filter: days yyyy-mm-dd, by default the week up to today; a model by its name in any case.
#include "records/RecordQueries.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

constexpr int DefaultPeriodDays = 7;

// keys: the questions this answer takes of from, to, model and station; false with an error for
// a value that does not read.
bool FilterOfQuestion(const QUrlQuery& question, const QStringList& keys, const QDate& today,
                      TRunFilter* filter, QString* error);
