#pragma once
// Runs as a line's day produces them, made up deterministically from a seed: four models,
// three benches, most units passing at the first run, the failures tested again later the same
// day. For the records tests, the yield benchmark and a sample database.
#include "data/Dat_unit.h"
#include "outcome/ModelSteps.h"
#include "outcome/Run.h"

#include <QDateTime>
#include <QTimeZone>

#include <random>
#include <vector>

struct TRunGenerator {
    explicit TRunGenerator(uint32_t seed = 52841) : random(seed) {}

    // One day's runs: `units` units, each tested until it passes or three times.
    std::vector<TRun> Day(const QDate& day, int units) {
        std::vector<TRun> runs;
        const QTimeZone offset(3600);
        for (int unit = 0; unit < units; ++unit) {
            const int32_t model = Models[Pick(4)];
            const QString serial = QStringLiteral("%1%2-%3")
                                       .arg(ModelName(model).left(1))
                                       .arg(day.toString(QStringLiteral("yyMMdd")))
                                       .arg(nextSerial++, 5, 10, QLatin1Char('0'));
            QDateTime start(day, QTime(6, 0), offset);
            start = start.addSecs(static_cast<qint64>(unit) * (14 * 3600 / (units + 1)));
            for (int attempt = 0; attempt < 3; ++attempt) {
                TRun run = One(model, serial, start.addSecs(attempt * 1800), attempt == 0 ? 12 : 40);
                const bool passed = VerdictOf(run) == Verdict::Pass;
                runs.push_back(std::move(run));
                if (passed) break;
            }
        }
        return runs;
    }

    // One run; failPercent is the chance that the unit fails a step.
    TRun One(int32_t model, const QString& serial, const QDateTime& start, int failPercent) {
        TRun run;
        run.id = QStringLiteral("%1-%2").arg(serial).arg(start.toSecsSinceEpoch());
        run.serialNumber = serial;
        run.model = ModelName(model);
        run.unitVersion = QStringLiteral("V2.%1").arg(Pick(5));
        run.operatorName = Operators[Pick(3)];
        run.station = Stations[Pick(3)];
        run.stationVersion = QStringLiteral("1.0.0");
        run.started = start;
        run.ended = start.addSecs(240 + Pick(120));
        run.steps = StepsForModel(model, CellsOf(model));
        const bool fails = Pick(100) < static_cast<uint32_t>(failPercent);
        // Some steps fail more often than others, as on a real line.
        const size_t failing = fails ? (Pick(3) == 0 ? Pick(static_cast<uint32_t>(run.steps.size()))
                                                     : run.steps.size() - 1 - Pick(3))
                                     : run.steps.size();
        for (size_t i = 0; i < run.steps.size(); ++i) {
            TRunStep& step = run.steps[i];
            step.result = i == failing ? StepResult::Failed : StepResult::Passed;
            step.detail = i == failing ? QStringLiteral("operator answered no") : QString();
            step.at = start.addSecs(static_cast<qint64>(i) * 5);
        }
        run.counters = {{QStringLiteral("full_link_resets"), Pick(10) == 0 ? 1 : 0},
                        {QStringLiteral("dropped_bad_frame_check"), Pick(4)}};
        return run;
    }

    static std::vector<int> CellsOf(int32_t model) {
        switch (model) {
        case ModelAspen: return {11, 19, 20, 21, 22, 26};
        case ModelBirch: return {13, 14, 15, 16, 21, 22, 23, 24, 26, 27, 28};
        case ModelCedar:
            return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24};
        default: {
            std::vector<int> cells;
            for (int cell = 0; cell <= 26; ++cell)
                cells.push_back(cell);
            return cells;
        }
        }
    }

    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }

    std::mt19937 random;
    int nextSerial = 1;
    static constexpr int32_t Models[4] = {ModelAspen, ModelBirch, ModelCedar, ModelLarch};
    inline static const QString Operators[3] = {QStringLiteral("anna"), QStringLiteral("jonas"),
                                                QStringLiteral("mira")};
    inline static const QString Stations[3] = {QStringLiteral("bench-1:COM1"), QStringLiteral("bench-2:COM1"),
                                               QStringLiteral("bench-3:COM2")};
};
