// Yield: UnitYieldOf's rows per model, day and station with the line's total, from /api/yield,
// and the chart of the same rows per day.
"use strict";

const YieldPage = {};

YieldPage.mostFailed = steps => steps.map(s => s.step + " (" + s.count + ")").join(", ");

YieldPage.table = function (answer) {
    const head = ["Model", "Day", "Station", ["Runs", "num"], ["Pass", "num"], ["Fail", "num"], ["Incomplete", "num"],
        ["Report yield", "num"], ["Units", "num"], ["First-pass", "num"], ["Second-pass", "num"], ["Final", "num"],
        ["No verdict", "num"], ["Most failed steps", "wrap"]];
    const row = (model, day, station, c) => [model, day, station, c.runs, c.passed, c.failed, c.incomplete,
        Line.percent(c.report_yield), c.units, Line.percent(c.first_pass_yield), Line.percent(c.second_pass_yield),
        Line.percent(c.final_yield), c.undecided_units, YieldPage.mostFailed(c.most_failed)];
    const rows = answer.rows.map(r => row(r.model, r.day, r.station, r));
    rows.push(row("Total", "", "", answer.total));
    return Line.table(head, rows, i => i === rows.length - 1 ? "total" : "");
};

YieldPage.chart = function (chart) {
    const canvas = document.getElementById("chart");
    const dashed = [4, 4];
    const datasets = [
        {label: "First-pass yield (line)", data: chart.first_pass_yield, borderColor: "#1f6fb2", backgroundColor: "#1f6fb2", borderWidth: 3},
        {label: "Final yield (line)", data: chart.final_yield, borderColor: "#2e8b57", backgroundColor: "#2e8b57", borderWidth: 3},
        {label: "Report yield (line)", data: chart.report_yield, borderColor: "#8a8a8a", backgroundColor: "#8a8a8a", borderWidth: 2},
    ];
    const colours = ["#c0392b", "#8e44ad", "#d35400", "#16a085", "#7f8c8d"];
    chart.models.forEach((m, i) => datasets.push({label: "First-pass " + m.model, data: m.first_pass_yield,
        borderColor: colours[i % colours.length], backgroundColor: colours[i % colours.length], borderDash: dashed, borderWidth: 1.5}));
    return new Chart(canvas, {
        type: "line",
        data: {labels: chart.days, datasets: datasets},
        options: {
            animation: false, responsive: true, maintainAspectRatio: false, spanGaps: true,
            scales: {y: {title: {display: true, text: "%"}, suggestedMin: 50, max: 100}},
            plugins: {legend: {position: "bottom"}, title: {display: true, text: "Yield per day"}},
        },
    });
};

document.addEventListener("DOMContentLoaded", async () => {
    try {
        const answer = await Line.fetchJson("/api/yield" + Line.question());
        Line.fillPeriod(answer.period);
        const p = answer.period;
        Line.say("From " + p.from + " to " + p.to + (p.model ? ", " + p.model : "") + (p.station ? ", at " + p.station : "") +
            ": " + answer.total.runs + " runs of " + (answer.total.units + answer.total.undecided_units) + " units.");
        const rows = document.getElementById("rows");
        if (answer.rows.length === 0) {
            rows.appendChild(Line.el("p", {class: "note", text: "No run in this period."}));
            document.querySelector(".chart").hidden = true;
        } else {
            rows.appendChild(YieldPage.table(answer));
            YieldPage.chart(answer.chart);
        }
        document.getElementById("reference").textContent =
            "Reference units' runs in the period, in none of the figures: " + answer.reference_runs + ".";
    } catch (e) {
        Line.say(e.message, "error");
    } finally {
        Line.ready();
    }
});
