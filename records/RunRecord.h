#pragma once
// One run written out for people and for other programs, from the run alone: the JSON object
// that both the station's record file and `velmar-records export --json` write, and the line of
// the station's own CSV file in the record folder.
#include "outcome/Run.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// run_id, serial_number, model, unit_version, operator, station, station_version, started,
// ended, verdict, steps (name, kind, result, detail, at; in the run's order) and counters.
QJsonObject RunJsonObject(const TRun& run);

// The station's CSV file: a header, then one line per run (each ended by CR LF) with its
// identity, times, verdict, the counts of its steps, every step with its result, and the link's
// counters; record_file names the run's JSON file beside it.
QByteArray RunCsvHeader();
QByteArray RunCsvLine(const TRun& run, const QString& recordFile);
