// A unit's story from /api/unit/SERIAL: its runs, repairs and scrap in time order, and its status
// under the line's retest policy.
"use strict";

const Unit = {};

// The serial number of this page's address: /unit/SERIAL, or the search form's /unit?serial=.
Unit.serial = function () {
    const path = location.pathname;
    if (path.startsWith("/unit/")) return decodeURIComponent(path.slice("/unit/".length));
    return (new URLSearchParams(location.search).get("serial") || "").trim();
};

Unit.contextWords = function (context) {
    const words = [];
    if (context.repair_id) words.push("retest after repair " + context.repair_id);
    if (context.reference_unit) words.push("reference unit");
    if (context.override_by) words.push("override by " + context.override_by + ": " + context.override_reason);
    if (context.unit_status) words.push("status at the scan: " + context.unit_status);
    return words;
};

Unit.events = function (unit) {
    const events = [];
    for (const run of unit.runs) {
        const detail = [];
        if (run.failed_steps.length) detail.push("failed: " + run.failed_steps.join(", "));
        events.push({at: run.started, order: 0, cells: [Line.when(run.started), "run", run.station, run.model,
            Line.el("span", {text: run.verdict, class: "verdict v-" + run.verdict.toLowerCase()}),
            Line.link(run.run_id, Line.runHref(run.run_id)), detail.concat(Unit.contextWords(run.context)).join("; ")]});
    }
    for (const repair of unit.repairs) {
        const detail = ["repair " + repair.code];
        if (repair.parts) detail.push("parts: " + repair.parts);
        detail.push("by " + repair.technician);
        if (repair.note) detail.push("note: " + repair.note);
        events.push({at: repair.at, order: 1, cells: [Line.when(repair.at), "repair", repair.station, "", "",
            Line.link(repair.failed_run_id, Line.runHref(repair.failed_run_id)), detail.join("; ")]});
    }
    if (unit.scrap)
        events.push({at: unit.scrap.at, order: 2, cells: [Line.when(unit.scrap.at), "scrap", unit.scrap.station, "", "", "",
            "by " + unit.scrap.by + ": " + unit.scrap.reason]});
    events.sort((a, b) => (new Date(a.at) - new Date(b.at)) || a.order - b.order);
    return events.map(e => e.cells);
};

document.addEventListener("DOMContentLoaded", async () => {
    const serial = Unit.serial();
    if (!serial) {
        document.getElementById("title").textContent = "Find a unit";
        Line.say("Give a serial number in the box above.");
        Line.ready();
        return;
    }
    if (!location.pathname.startsWith("/unit/")) {
        location.replace(Line.unitHref(serial));
        return;
    }
    document.title = "Unit " + serial + " · Velmar line";
    document.getElementById("title").textContent = "Unit " + serial;
    try {
        const unit = await Line.fetchJson("/api/unit/" + encodeURIComponent(serial));
        Line.say("");
        const summary = document.getElementById("summary");
        summary.appendChild(Line.el("p", {class: "unit-status"}, [
            Line.el("span", {text: "Status: "}), Line.el("strong", {text: unit.status}),
            Line.el("span", {text: unit.reference_unit ? " (a reference unit)" : ""})]));
        summary.appendChild(Line.el("p", {class: "note", text: "The line's retest policy: " + unit.policy + "."}));
        const head = ["When", "Event", "Station", "Model", "Verdict", "Run", ["Detail", "wrap"]];
        document.getElementById("events").appendChild(Line.table(head, Unit.events(unit)));
    } catch (e) {
        Line.say(e.message, e.status === 404 ? "warning" : "error");
    } finally {
        Line.ready();
    }
});
