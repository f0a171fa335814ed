// The line now: a tile per bench from the live channel (the same object as /api/now), greyed out
// when its station has not been heard from, and today's yield per model.
"use strict";

const Now = {socket: null, retry: null, closed: false};

Now.tile = function (bench) {
    const verdict = bench.verdict || "no run";
    const steps = bench.steps_total > 0
        ? bench.steps_passed + " passed, " + bench.steps_failed + " failed of " + bench.steps_total
        : "no steps yet";
    const progress = Line.el("progress", {title: steps});
    progress.max = Math.max(bench.steps_total, 1);
    progress.value = bench.steps_passed + bench.steps_failed;
    const fields = [
        ["Model", Line.el("span", {text: bench.model || "-"})],
        ["Unit", bench.serial_number ? Line.link(bench.serial_number, Line.unitHref(bench.serial_number))
            : Line.el("span", {text: "-"})],
        ["Run", bench.run_id ? Line.link(bench.run_id, Line.runHref(bench.run_id)) : Line.el("span", {text: "-"})],
        ["Steps", Line.el("span", {text: steps})],
        ["Link", Line.el("span", {text: bench.link_state || "-", class: "link-" + (bench.link_state || "none").replace(/\W+/g, "-")})],
        ["Saved", Line.el("span", {text: bench.saved ? "yes" : "not yet"})],
        ["Last heard", Line.el("span", {text: Line.hhmmss(bench.updated_utc)})],
    ];
    const list = Line.el("dl", {}, fields.flatMap(([name, value]) => [Line.el("dt", {text: name}), Line.el("dd", {}, [value])]));
    const head = Line.el("div", {class: "tile-head"}, [
        Line.el("h3", {text: bench.station}),
        Line.el("span", {text: verdict, class: "verdict v-" + verdict.toLowerCase().replace(/\W+/g, "-")}),
    ]);
    const children = [head, progress, list];
    if (bench.stale) children.splice(1, 0, Line.el("p", {class: "stale-note", text: "not heard since " + Line.hhmm(bench.updated_utc)}));
    return Line.el("article", {class: "tile" + (bench.stale ? " stale" : "")}, children);
};

Now.today = function (yieldToday) {
    const head = ["Model", ["Runs", "num"], ["Pass", "num"], ["Fail", "num"], ["Incomplete", "num"],
        ["Report yield", "num"], ["Units", "num"], ["First-pass", "num"], ["Final", "num"], ["No verdict", "num"]];
    const row = (name, c) => [name, c.runs, c.passed, c.failed, c.incomplete, Line.percent(c.report_yield),
        c.units, Line.percent(c.first_pass_yield), Line.percent(c.final_yield), c.undecided_units];
    const rows = yieldToday.models.map(m => row(m.model, m));
    rows.push(row("Line", yieldToday.total));
    return Line.table(head, rows, i => i === rows.length - 1 ? "total" : "");
};

Now.show = function (state) {
    const benches = document.getElementById("benches");
    const today = document.getElementById("today");
    if (state.error) {
        Line.say(state.error, "error");
        Line.ready();
        return;
    }
    Line.clear(benches);
    if (state.benches.length === 0)
        benches.appendChild(Line.el("p", {class: "note", text: "No bench has told the line its state yet."}));
    for (const bench of state.benches) benches.appendChild(Now.tile(bench));
    Line.clear(today);
    document.getElementById("today-title").textContent = "Today's yield (" + state.today + ")";
    if (state.yield_today.total.runs === 0) today.appendChild(Line.el("p", {class: "note", text: "No run yet today."}));
    else today.appendChild(Now.today(state.yield_today));
    const ref = state.yield_today.reference_runs;
    if (ref > 0) today.appendChild(Line.el("p", {class: "note", text: "Reference units' runs today, in none of the figures: " + ref}));
    const live = state.live;
    const how = live.kind === "server"
        ? (live.listening ? "live from the line's server (" + live.records + ")" : "the line's server (" + live.records + ") is read every 5 s")
        : "the bench's file " + live.records + ", read every 2 s";
    document.getElementById("source").textContent =
        "Records: " + how + ". A bench not heard from for " + live.stale_seconds + " s is greyed out.";
    if (!Now.closed) Line.say("");
    Line.ready();
};

Now.connect = function () {
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    const socket = new WebSocket(scheme + location.host + "/live");
    Now.socket = socket;
    socket.addEventListener("open", () => {
        Now.closed = false;
        Line.say("");
    });
    socket.addEventListener("message", event => {
        try {
            Now.show(JSON.parse(event.data));
        } catch (e) {
            Line.say("The live channel sent what this page cannot read: " + e.message, "error");
        }
    });
    socket.addEventListener("close", () => {
        Now.closed = true;
        Line.say("The live channel to velmar-line is closed (the state shown may be old); trying again…", "warning");
        clearTimeout(Now.retry);
        Now.retry = setTimeout(Now.connect, 3000);
    });
};

document.addEventListener("DOMContentLoaded", () => {
    Line.fetchJson("/api/now").then(Now.show).catch(e => {
        Line.say(e.message, "error");
        Line.ready();
    });
    Now.connect();
});
