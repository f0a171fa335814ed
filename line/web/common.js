// What every page of the line's view shares: building elements whose text is always set as text
// (never parsed as markup), reading the JSON answers, and the period form.
"use strict";

const Line = {};

// el("td", {text: "x", class: "num", href: "..."}, [children]): an element; text goes in as text.
Line.el = function (tag, props, children) {
    const node = document.createElement(tag);
    const p = props || {};
    if (p.text !== undefined && p.text !== null) node.textContent = String(p.text);
    if (p.class) node.className = p.class;
    if (p.href) node.href = p.href;
    if (p.title) node.title = String(p.title);
    for (const child of children || []) if (child) node.appendChild(child);
    return node;
};

// The answer's JSON; an error carrying the answer's own words when it is no 200.
Line.fetchJson = async function (url) {
    const response = await fetch(url, {headers: {Accept: "application/json"}});
    let body = null;
    try {
        body = await response.json();
    } catch (e) {
        body = null;
    }
    if (!response.ok) {
        const words = body && body.error ? body.error : response.status + " " + response.statusText;
        const error = new Error(words);
        error.status = response.status;
        throw error;
    }
    return body;
};

// A share as the records tool writes it: "66.7%", "-" when there is nothing to share.
Line.percent = function (value) {
    return value === null || value === undefined ? "-" : value.toFixed(1) + "%";
};

Line.number = function (value) {
    return value === null || value === undefined ? "-" : String(value);
};

// "14:05" in the viewer's own time, from an ISO 8601 time.
Line.hhmm = function (iso) {
    const when = new Date(iso);
    if (isNaN(when.getTime())) return "?";
    return when.toLocaleTimeString([], {hour: "2-digit", minute: "2-digit", hour12: false});
};

Line.hhmmss = function (iso) {
    const when = new Date(iso);
    if (isNaN(when.getTime())) return "?";
    return when.toLocaleTimeString([], {hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false});
};

// "2026-12-22 08:15" from the records' ISO 8601 with the bench's offset, as the bench wrote it;
// withSeconds: "2026-12-22 08:15:02".
Line.when = function (iso, withSeconds) {
    if (!iso) return "";
    const local = iso.replace("T", " ").replace(/(\.\d+)?([+-]\d\d:\d\d|Z)$/, "");
    return withSeconds ? local : local.replace(/:\d\d$/, "");
};

Line.say = function (words, kind) {
    const status = document.getElementById("status");
    if (!status) return;
    status.textContent = words || "";
    status.className = "status" + (kind ? " " + kind : "");
};

// The page has shown what it read, or why it could not.
Line.ready = function () {
    document.documentElement.dataset.ready = "1";
    if (window.performance && performance.mark) performance.mark("velmar-ready");
};

Line.clear = function (node) {
    while (node.firstChild) node.removeChild(node.firstChild);
};

// A table: head is a list of [text, class] or text; rows are lists of cells (text, or a node).
Line.table = function (head, rows, rowClass) {
    const headRow = Line.el("tr", {}, head.map(h => {
        const [text, cls] = Array.isArray(h) ? h : [h, ""];
        return Line.el("th", {text: text, class: cls});
    }));
    const body = Line.el("tbody", {}, rows.map((cells, i) => Line.el("tr", {class: rowClass ? rowClass(i) : ""},
        cells.map((cell, j) => {
            const cls = Array.isArray(head[j]) ? head[j][1] : "";
            if (cell instanceof Node) return Line.el("td", {class: cls}, [cell]);
            return Line.el("td", {text: cell, class: cls});
        }))));
    return Line.el("div", {class: "table-box"}, [Line.el("table", {}, [Line.el("thead", {}, [headRow]), body])]);
};

Line.link = function (text, href) {
    return Line.el("a", {text: text, href: href});
};

Line.unitHref = serial => "/unit/" + encodeURIComponent(serial);
Line.runHref = id => "/run/" + encodeURIComponent(id);

// The period form of a page: its fields show the question asked, or the answer's period.
Line.fillPeriod = function (period) {
    const form = document.querySelector("form.period");
    if (!form || !period) return;
    for (const name of ["from", "to", "model", "station"]) {
        const field = form.elements.namedItem(name);
        if (field && period[name] !== undefined) field.value = period[name];
    }
};

// The question of this page's address, as the answer under /api/ takes it.
Line.question = function () {
    const params = new URLSearchParams(location.search);
    for (const [key, value] of Array.from(params.entries())) if (value === "") params.delete(key);
    const text = params.toString();
    return text ? "?" + text : "";
};

document.addEventListener("DOMContentLoaded", () => {
    const here = location.pathname.split("/")[1] || "now";
    for (const link of document.querySelectorAll("header nav a[data-page]"))
        if (link.dataset.page === here) link.classList.add("here");
});
