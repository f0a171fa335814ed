/*
 * Works out a run's verdict and key counts from its steps, and converts its values to and from the
 * text that records keep. Verdict and counts are computed on each call, so they follow the results
 * as they change. The FromName functions compare against the Name functions, so each spelling is
 * written once.
 */
#include "outcome/Run.h"

#include <QUuid>

Verdict VerdictOf(const TRun& run) {
    // Starting from false for an empty list makes a run without steps Incomplete. One failure
    // decides at once, whatever is still untested: passed, untested, failed gives Fail.
    bool allPassed = !run.steps.empty();
    for (const TRunStep& step : run.steps) {
        if (step.result == StepResult::Failed) return Verdict::Fail;
        allPassed = allPassed && step.result == StepResult::Passed;
    }
    return allPassed ? Verdict::Pass : Verdict::Incomplete;
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass: return "PASS";
    case Verdict::Fail: return "FAIL";
    case Verdict::Incomplete: break;
    }
    return "INCOMPLETE";
}

const char* StepResultName(StepResult result) {
    switch (result) {
    case StepResult::Passed: return "passed";
    case StepResult::Failed: return "failed";
    case StepResult::Untested: break;
    }
    return "untested";
}

const char* StepKindName(StepKind kind) {
    switch (kind) {
    case StepKind::Visual: return "visual";
    case StepKind::Eeprom: return "eeprom";
    case StepKind::Key: break;
    }
    return "key";
}

// The match is exact, including case, and result is left untouched when nothing matches.
bool StepResultFromName(const QString& name, StepResult* result) {
    for (StepResult r : {StepResult::Untested, StepResult::Passed, StepResult::Failed})
        if (name == QLatin1String(StepResultName(r))) {
            *result = r;
            return true;
        }
    return false;
}

// A new kind has to join this list as well as StepKindName, or its name will not be read back.
bool StepKindFromName(const QString& name, StepKind* kind) {
    for (StepKind k : {StepKind::Key, StepKind::Visual, StepKind::Eeprom})
        if (name == QLatin1String(StepKindName(k))) {
            *kind = k;
            return true;
        }
    return false;
}

QString RunTimeText(const QDateTime& when) {
    if (!when.isValid()) return {};
    // Qt writes a zero offset as "Z"; the records always carry the offset as +hh:mm.
    const int offset = when.offsetFromUtc();
    const QString local = when.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The sign is printed apart, so hours and minutes are taken from the absolute value: an offset
    // of -12600 seconds gives 210 minutes and "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return local + QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

QDateTime RunTimeFromText(const QString& text) {
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
}

int KeysSeenWorking(const TRun& run) {
    int seen = 0;
    for (const TRunStep& step : run.steps)
        seen += step.kind == StepKind::Key && step.result == StepResult::Passed;
    return seen;
}

int KeyStepCount(const TRun& run) {
    int keys = 0;
    for (const TRunStep& step : run.steps)
        keys += step.kind == StepKind::Key;
    return keys;
}

QString NewRunId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Returns the first match. The pointer goes into run.steps, so it holds only until that vector is
// resized or replaced.
TRunStep* FindStep(TRun& run, const QString& name) {
    for (TRunStep& step : run.steps)
        if (step.name == name) return &step;
    return nullptr;
}

const TRunStep* FindStep(const TRun& run, const QString& name) {
    for (const TRunStep& step : run.steps)
        if (step.name == name) return &step;
    return nullptr;
}
