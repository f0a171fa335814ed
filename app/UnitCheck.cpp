/*
 * Keeps one look-up in step with the serial number field and turns its answer into what is saved
 * with a run and what is shown. SerialChanged drops the old answer and override when the number
 * changes, then calls Ask at once on Enter or lets the settle timer call it. The reply comes back
 * in Ask's callback, and the `changed` hook tells the panel. The counter `asked` ties these
 * together: a new number or a new look-up raises it, so a reply counts only while its own number
 * is the latest. The two functions at the end only format a look-up.
 */
#include "app/UnitCheck.h"

#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QTimer>

#include <algorithm>

namespace {
QString When(const QDateTime& at) {
    return at.toString(QStringLiteral("MM-dd HH:mm"));
}

// The dots count towards the limit: with most = 60, a text of 61 characters becomes its first 57
// and "...".
QString Shortened(const QString& text, int most) {
    return text.size() > most ? text.left(most - 3) + QStringLiteral("...") : text;
}
} // namespace

// Single shot, and starting it again while it runs begins the wait anew, so only the last change
// of a burst leads to a look-up.
TUnitCheck::TUnitCheck(QObject* parent) : QObject(parent), settle(new QTimer(this)) {
    settle->setSingleShot(true);
    settle->setInterval(SettleMs);
    connect(settle, &QTimer::timeout, this, [this] { Ask(); });
}

void TUnitCheck::SerialChanged(const QString& text, const QString& at, bool entered) {
    const QString trimmed = text.trimmed();
    // Taken before the early return, so that a look-up still waiting on the timer asks with the
    // latest station.
    station = at;
    // The run panel tells the serial number at every key report: unchanged, the look-up asked for
    // (or the wait before it) stands.
    if (trimmed == serial && !entered) return;
    if (trimmed != serial) {
        serial = trimmed;
        answer.reset();
        overrideBy.clear();
        overrideReason.clear();
        ++asked; // an answer on its way is for another serial number now
        // The reply now out of date returns before it clears this flag, so it must be cleared here
        // or the new number would never be asked for.
        asking = false;
        Changed();
    }
    // Also ends a wait begun for an earlier text that did match.
    if (!SerialNumberMatches(StationRecords().Settings(), serial)) {
        settle->stop();
        return;
    }
    // Enter on a number already answered or being asked for does not ask again. During the settle
    // wait neither holds, so Enter gets through and Ask stops the timer.
    if (answer || asking) return;
    if (entered)
        Ask();
    else
        settle->start();
}

void TUnitCheck::Ask() {
    settle->stop();
    const int mine = ++asked;
    asking = true;
    Changed();
    StationRecords().LookUp(serial, station, [this, mine](const TUnitLookup& found) {
        // If the number changes while look-up 5 is out, `asked` becomes 6 and reply 5 ends here,
        // leaving `asking` to whichever look-up is current.
        if (mine != asked) return;
        asking = false;
        answer = found;
        Changed();
    });
}

void TUnitCheck::Changed() {
    if (changed) changed();
}

TUnitLookup TUnitCheck::ForSave(const QString& serialOfRun, const QString& at) {
    // A failed look-up is kept in `answer` too, for its error text, so `answered` is tested before
    // a save relies on it.
    if (answer && serialOfRun.trimmed() == serial && answer->answered) return *answer;
    return StationRecords().LookUpOnBench(serialOfRun, at);
}

void TUnitCheck::Override(const QString& by, const QString& reason) {
    overrideBy = by.trimmed();
    overrideReason = reason.trimmed();
    Changed();
}

TRunContext TUnitCheck::ContextFor(const TUnitLookup& found) const {
    TRunContext context;
    if (!found.answered) return context;
    context.repairId = found.status.openRepairId;
    context.referenceUnit = found.history.referenceUnit;
    context.unitStatus = UnitStatusText(found.status);
    // The override belongs to the number in the field, so it is not written to a run of another
    // unit, nor to one the policy did not refuse.
    if (found.decision.kind == TScanDecision::Refused && found.asked.serialNumber == serial) {
        context.overrideBy = overrideBy;
        context.overrideReason = overrideReason;
    }
    return context;
}

QString UnitHistoryText(const TUnitLookup& found) {
    if (!found.answered)
        return QStringLiteral("The unit's history could not be read: %1").arg(Shortened(found.error, 200));
    const TUnitHistory& history = found.history;
    QStringList lines;
    lines << QStringLiteral("Unit %1: %2").arg(history.serialNumber, UnitStatusText(found.status));
    if (!found.decision.words.isEmpty()) lines << found.decision.words;
    lines << QStringLiteral("(from %1)").arg(found.SourceText());
    return lines.join(QLatin1Char('\n'));
}

QStringList UnitHistoryEvents(const TUnitLookup& found, int most) {
    if (!found.answered) return {};
    const TUnitHistory& history = found.history;
    // Newest first: runs and repairs by time, the scrap on top.
    struct TEvent {
        QDateTime at;
        QString text;
    };
    std::vector<TEvent> events;
    for (const THistoryRun& run : history.runs) {
        QString text = QStringLiteral("%1 %2 %3").arg(When(run.started), run.verdict, run.station);
        if (!run.failedSteps.isEmpty())
            text += QStringLiteral(": ") + Shortened(run.failedSteps.join(QStringLiteral(", ")), 60);
        events.push_back({run.started, text});
    }
    for (const TRepair& repair : history.repairs)
        events.push_back({repair.at, QStringLiteral("%1 repair %2 by %3%4")
                                         .arg(When(repair.at), repair.code, repair.technician,
                                              repair.parts.isEmpty()
                                                  ? QString()
                                                  : QStringLiteral(": ") + Shortened(repair.parts, 40))});
    if (history.scrap)
        events.push_back(
            {history.scrap->at,
             QStringLiteral("%1 scrapped by %2").arg(When(history.scrap->at), history.scrap->by)});
    // The scrap is sorted by its time like the rest. Equal times keep the order of adding: runs,
    // repairs, scrap.
    std::stable_sort(events.begin(), events.end(),
                     [](const TEvent& a, const TEvent& b) { return a.at > b.at; });
    QStringList lines;
    for (size_t i = 0; i < events.size() && static_cast<int>(i) < most; ++i)
        lines << events[i].text;
    // This line comes on top of the limit: 12 events with most = 5 give five lines and "and 7
    // earlier", six in all.
    if (static_cast<int>(events.size()) > most)
        lines << QStringLiteral("and %1 earlier (velmar-records history)").arg(events.size() - most);
    return lines;
}
