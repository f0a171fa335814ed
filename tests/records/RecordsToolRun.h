#pragma once
// velmar-records run as a line engineer runs it: its exit status (-1 when it did not end within a
// minute) and what it wrote to standard output and standard error. inChild, when given, runs in
// the child before the tool starts (a test that drops root's rights).
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

struct Answer {
    int status = -1;
    QString out;
    QString err;
};

inline Answer RunRecordsTool(const QStringList& args, const std::function<void()>& inChild = {}) {
    QProcess tool;
    if (inChild) tool.setChildProcessModifier(inChild);
    tool.start(QStringLiteral(VELMAR_RECORDS_PATH), args);
    Answer answer;
    if (!tool.waitForFinished(60000)) return answer;
    answer.status = tool.exitCode();
    answer.out = QString::fromUtf8(tool.readAllStandardOutput());
    answer.err = QString::fromUtf8(tool.readAllStandardError());
    return answer;
}
