// The line's pages in headless Chromium: for each page, a fresh load's first contentful paint and
// the moment its figures are shown (the page's own mark once it has put what /api/ answered into
// the page), the median of several loads. Prints figures for line-benchmark.sh.
//   line_paint BASE-URL PATH...
#include "DevToolsBrowser.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Loads = 5;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: line_paint BASE-URL PATH...\n");
        return 2;
    }
    TDevToolsBrowser browser;
    QString error;
    if (!browser.Start(&error)) {
        std::fprintf(stderr, "line_paint: %s\n", qPrintable(error));
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%-45s %12s %12s\n", "PAGE", "FIRST PAINT", "FIGURES");
    for (int i = 2; i < args.size(); ++i) {
        std::vector<double> paint;
        std::vector<double> shown;
        for (int load = 0; load < Loads; ++load) {
            if (!browser.Navigate(args[1] + args[i]) ||
                !browser.WaitUntil(QStringLiteral("document.documentElement.dataset.ready === '1'"), 30000)) {
                std::fprintf(stderr, "line_paint: %s did not show its figures\n", qPrintable(args[i]));
                return 1;
            }
            paint.push_back(browser
                                .Evaluate(QStringLiteral("(performance.getEntriesByName('first-contentful-"
                                                         "paint')[0] || {startTime: -1}).startTime"))
                                .toDouble());
            shown.push_back(
                browser
                    .Evaluate(QStringLiteral(
                        "(performance.getEntriesByName('velmar-ready')[0] || {startTime: -1}).startTime"))
                    .toDouble());
        }
        std::printf("%-45s %9.0f ms %9.0f ms\n", qPrintable(args[i].left(45)), Median(paint), Median(shown));
    }
    const QStringList problems = browser.TakeProblems();
    for (const QString& problem : problems)
        std::printf("page problem: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}
