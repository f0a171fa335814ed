#pragma once
// The commands of velmar-records, each given the parsed command line and the words after its
// name ("repair add S1234" gives S1234). Each opens the records it needs and prints its answer;
// a failure is thrown (Fail) and ends the program with status 2.
#include <QCommandLineParser>
#include <QStringList>

struct TToolCall {
    const QCommandLineParser& args;
    QStringList words;
    QString Value(const char* option) const { return args.value(QLatin1String(option)); }
    bool IsSet(const char* option) const { return args.isSet(QLatin1String(option)); }
};

void ListCommand(const TToolCall& call);
void ShowCommand(const TToolCall& call);
void ExportCommand(const TToolCall& call);
void YieldCommand(const TToolCall& call);
void HistoryCommand(const TToolCall& call);
void RepairAddCommand(const TToolCall& call);
void RepairListCommand(const TToolCall& call);
void ScrapCommand(const TToolCall& call);
void ReferenceAddCommand(const TToolCall& call);
void ReferenceRemoveCommand(const TToolCall& call);
void ReferenceListCommand(const TToolCall& call);
void PolicyCommand(const TToolCall& call);
void PolicySetCommand(const TToolCall& call);
void OutboxCommand(const TToolCall& call);
void InitServerCommand(const TToolCall& call);
