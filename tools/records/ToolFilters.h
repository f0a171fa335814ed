#pragma once
// The filters of list, export and yield as the command line gives them: a model by its name in
// any case, a verdict, days in yyyy-mm-dd; a filter that cannot select anything is an error.
#include "records/RecordQueries.h"

#include <QCommandLineParser>
#include <QString>

// The options that make a filter, as their names.
const QStringList& FilterOptions();

// The model's name as the records keep it ("larch" is Larch); an error naming the models for
// a name that is none.
QString ModelNamed(const QString& name);

TRunFilter FilterOf(const QCommandLineParser& args);
