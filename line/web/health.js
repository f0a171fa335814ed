// Jig health: the link's counters per station and day from /api/health, each with its rate per
// thousand frames received where the runs counted their frames.
"use strict";

const Health = {};

Health.label = name => name.replace(/^dropped_/, "dropped: ").replace(/_/g, " ");

Health.cell = function (row, name) {
    const count = row.counts[name];
    const rate = row.per_thousand_frames[name];
    const text = rate === null || rate === undefined ? String(count) : count + " (" + rate.toFixed(2) + " ‰)";
    return Line.el("span", {text: text, class: count > 0 ? "nonzero" : ""});
};

Health.frames = function (row) {
    if (row.runs_with_frames === 0) return Line.el("span", {text: "frames not counted", class: "note"});
    const text = row.frames_received + (row.runs_with_frames < row.runs
        ? " (in " + row.runs_with_frames + " of " + row.runs + " runs; the others: frames not counted)" : "");
    return Line.el("span", {text: text});
};

document.addEventListener("DOMContentLoaded", async () => {
    try {
        const answer = await Line.fetchJson("/api/health" + Line.question());
        Line.fillPeriod(answer.period);
        const p = answer.period;
        Line.say("From " + p.from + " to " + p.to + (p.station ? ", at " + p.station : "") + ".");
        const rows = document.getElementById("rows");
        if (answer.rows.length === 0) {
            rows.appendChild(Line.el("p", {class: "note", text: "No run in this period."}));
            return;
        }
        const head = ["Station", "Day", ["Runs", "num"], ["Frames received", "num"]]
            .concat(answer.counters.map(name => [Health.label(name), "num"]));
        const body = answer.rows.map(row => [row.station, row.day, row.runs, Health.frames(row)]
            .concat(answer.counters.map(name => Health.cell(row, name))));
        rows.appendChild(Line.table(head, body));
    } catch (e) {
        Line.say(e.message, "error");
    } finally {
        Line.ready();
    }
});
