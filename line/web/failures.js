// Failed steps: per model a Pareto of the period's failed steps from /api/failures, bars by
// count and the cumulative share as a line, with its table.
"use strict";

const Failures = {};

Failures.chart = function (canvas, model) {
    return new Chart(canvas, {
        data: {
            labels: model.steps.map(s => s.step),
            datasets: [
                {type: "bar", label: "Failures", data: model.steps.map(s => s.count), backgroundColor: "#c0392b", yAxisID: "count", order: 2, maxBarThickness: 90},
                {type: "line", label: "Cumulative share (%)", data: model.steps.map(s => s.cumulative_share), borderColor: "#1f3a5f",
                    backgroundColor: "#1f3a5f", yAxisID: "share", order: 1},
            ],
        },
        options: {
            animation: false, responsive: true, maintainAspectRatio: false,
            scales: {
                count: {type: "linear", position: "left", beginAtZero: true, ticks: {precision: 0}, title: {display: true, text: "failures"}},
                share: {type: "linear", position: "right", min: 0, max: 100, grid: {drawOnChartArea: false}, title: {display: true, text: "cumulative %"}},
                x: {ticks: {autoSkip: false, maxRotation: 60, minRotation: 30}},
            },
            plugins: {legend: {position: "bottom"}},
        },
    });
};

Failures.section = function (model) {
    const title = Line.el("h2", {text: model.model + ": " + model.step_failures + " step failures in " + model.failed_runs + " failed runs"});
    const canvas = Line.el("canvas", {});
    canvas.setAttribute("aria-label", "Failed steps of the " + model.model);
    const box = Line.el("div", {class: "chart"}, [canvas]);
    const head = [["Step", "wrap"], ["Failures", "num"], ["Share", "num"], ["Cumulative", "num"]];
    const rows = model.steps.map(s => [s.step, s.count, Line.percent(s.share), Line.percent(s.cumulative_share)]);
    const section = Line.el("section", {class: "model"}, [title, box, Line.table(head, rows)]);
    return {section, canvas};
};

document.addEventListener("DOMContentLoaded", async () => {
    try {
        const answer = await Line.fetchJson("/api/failures" + Line.question());
        Line.fillPeriod(answer.period);
        const p = answer.period;
        Line.say("From " + p.from + " to " + p.to + (p.model ? ", " + p.model : "") + ".");
        const models = document.getElementById("models");
        if (answer.models.length === 0) models.appendChild(Line.el("p", {class: "note", text: "No step failed in this period."}));
        for (const model of answer.models) {
            const {section, canvas} = Failures.section(model);
            models.appendChild(section);
            Failures.chart(canvas, model);
        }
    } catch (e) {
        Line.say(e.message, "error");
    } finally {
        Line.ready();
    }
});
