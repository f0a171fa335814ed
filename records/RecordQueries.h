#pragma once
// What the line asks of its records: runs by serial number, model, verdict, station and date;
// the first-pass yield and the most failed steps per model, day and station; every run written
// out as CSV or JSON.
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

struct TRunFilter {
    QString serialNumber;
    QString model;
    QString verdict;
    QString station;
    QString fromDay; // yyyy-mm-dd, inclusive; the bench's date at the start of the run
    QString toDay;
};

struct TRunSummary {
    QString runId;
    QString started;
    QString serialNumber;
    QString model;
    QString verdict;
    QString station;
    QString operatorName;
};

std::optional<std::vector<TRunSummary>> ListRuns(QSqlDatabase& db, const TRunFilter& filter, QString* error);

struct TStepFailures {
    QString step;
    int count = 0;
};

struct TYieldRow {
    QString model;
    QString day;
    QString station;
    int runs = 0;
    int passed = 0;
    int firstRuns = 0;                     // runs that were the unit's first of its model
    int firstRunsPassed = 0;               // of those, passed: first-pass yield = firstRunsPassed / firstRuns
    std::vector<TStepFailures> mostFailed; // at most MostFailedSteps, most failed first
};
constexpr int MostFailedSteps = 3;

std::optional<std::vector<TYieldRow>> YieldOf(QSqlDatabase& db, const TRunFilter& filter, QString* error);

enum class ExportFormat { Csv, Json };
// Writes every run that filter selects to out: CSV one line per step, JSON one object per run
// with its steps and counters. progress(done, total) is called every few hundred runs.
bool ExportRuns(QSqlDatabase& db, const TRunFilter& filter, ExportFormat format, QIODevice& out,
                QString* error, const std::function<void(int, int)>& progress = {});
