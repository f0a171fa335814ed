#pragma once
// The record files of a saved run in the record folder, written from the run alone: one JSON
// file per run (the shape `velmar-records export --json` writes) and one line of the folder's
// CSV file, so that a spreadsheet opens the day's work.
#include "outcome/Run.h"

#include <QByteArray>
#include <QString>

constexpr const char* TestRecordCsvFileName = "test-records.csv";

QByteArray TestRecordJson(const TRun& run);
// The JSON file's name: the serial number (only letters, digits, '-' and '_'; "unit" when
// empty) and the time the run ended.
QString TestRecordFileName(const TRun& run);

struct TTestRecordSaved {
    bool ok = false;
    QString jsonPath;
    QString csvPath;
    // Told once, when the CSV file of an earlier layout is left as it is and a new one started.
    QString notice;
    QString error;
};

// Writes the JSON file (never over an earlier one) and appends the CSV line, each through a
// temporary file in the folder renamed into place when complete. When either cannot be
// completed nothing is left behind: the JSON file is removed again and the CSV stays as it was.
// A CSV file whose header is not this layout's is never appended to: the line goes to the first
// of test-records-2.csv, -3, ... that is new or has this layout.
TTestRecordSaved SaveTestRecord(const TRun& run, const QString& folder);
