// One run from /api/run/ID: who tested which unit where and when, its steps and the link's
// counters of the run.
"use strict";

document.addEventListener("DOMContentLoaded", async () => {
    const id = decodeURIComponent(location.pathname.slice("/run/".length));
    document.title = "Run " + id + " · Velmar line";
    document.getElementById("title").textContent = "Run " + id;
    try {
        const run = await Line.fetchJson("/api/run/" + encodeURIComponent(id));
        Line.say("");
        const fields = [
            ["Unit", Line.link(run.serial_number, Line.unitHref(run.serial_number))],
            ["Model", Line.el("span", {text: (run.model + " " + run.unit_version).trim()})],
            ["Verdict", Line.el("span", {text: run.verdict, class: "verdict v-" + run.verdict.toLowerCase()})],
            ["Operator", Line.el("span", {text: run.operator})],
            ["Station", Line.el("span", {text: run.station + " (station " + run.station_version + ")"})],
            ["Started", Line.el("span", {text: Line.when(run.started, true)})],
            ["Ended", Line.el("span", {text: Line.when(run.ended, true)})],
        ];
        const context = run.unit_context;
        if (context) {
            const words = [];
            if (context.status) words.push("status at the scan: " + context.status);
            if (context.repair_id) words.push("retest after repair " + context.repair_id);
            if (context.reference_unit) words.push("reference unit");
            if (context.override_by) words.push("override by " + context.override_by + ": " + (context.override_reason || ""));
            fields.push(["Context", Line.el("span", {text: words.join("; ")})]);
        }
        document.getElementById("summary").appendChild(Line.el("dl", {class: "fields"},
            fields.flatMap(([name, value]) => [Line.el("dt", {text: name}), Line.el("dd", {}, [value])])));
        const steps = run.steps.map(s => [Line.el("span", {text: s.result, class: "result r-" + s.result}), s.name, s.kind,
            Line.when(s.at, true), s.detail]);
        document.getElementById("steps").appendChild(Line.table(["Result", "Step", "Kind", "At", ["Detail", "wrap"]], steps));
        const names = Object.keys(run.counters).sort();
        const counters = names.map(name => [name, run.counters[name]]);
        document.getElementById("counters").appendChild(counters.length
            ? Line.table(["Counter", ["Growth in the run", "num"]], counters)
            : Line.el("p", {class: "note", text: "This run holds no counters."}));
    } catch (e) {
        Line.say(e.message, e.status === 404 ? "warning" : "error");
    } finally {
        Line.ready();
    }
});
