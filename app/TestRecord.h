#pragma once
// The record of one unit's test: what the station shows about the unit when the operator saves
// it, written as one JSON file per unit and one summary line appended to a CSV file in the same
// folder, so that a spreadsheet opens the day's work.
#include "outcome/Run.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

class TStationJig;

constexpr const char* TestRecordCsvFileName = "test-records.csv";

struct TTestRecordKey {
    int code;
    QString name;
    QString result; // "untested", "pressed", "released" or "state 2"
};

struct TTestRecord {
    QDateTime when;
    QString serialNumber;
    QString stationVersion;
    QString model;                    // "Aspen", "Birch", "Cedar", "Larch", or empty with no model chosen
    QString unitVersion;              // as the unit reported it, e.g. "V2.03"; empty when it did not
    std::vector<TTestRecordKey> keys; // every key of the model, by code
    int keysSeenWorking = 0;
    QString readResult;          // the Larch's EEPROM read-back text
    uint32_t fullLinkResets = 0; // during the run
    uint32_t transfersLost = 0;  // link transfers given up unacknowledged during the run
    TRun run;                    // the run this record is of; empty id for none
};

// The record of a finished run: what the station shows, with a key counted released only once
// this run saw it released, and the EEPROM field the value this run read back.
TTestRecord BuildTestRecord(TStationJig& jig, const TRun& run);

QByteArray TestRecordJson(const TTestRecord& record);
QByteArray TestRecordCsvHeader();
// One CSV line, ended by CR LF; fields that need it are quoted.
QByteArray TestRecordCsvLine(const TTestRecord& record, const QString& recordFileName);
// The JSON file's name: the serial number (only letters, digits, '-' and '_'; "unit" when
// empty) and the time.
QString TestRecordFileName(const TTestRecord& record);

struct TTestRecordSaved {
    bool ok = false;
    QString jsonPath;
    QString error;
};

// Writes the JSON file (never over an earlier one) and appends the CSV line, each through a
// temporary file in the folder renamed into place when complete. When either cannot be
// completed nothing is left behind: the JSON file is removed again and the CSV stays as it was.
TTestRecordSaved SaveTestRecord(const TTestRecord& record, const QString& folder);
