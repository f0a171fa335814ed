#include "records/UnitLookupThread.h"

#include "records/WorkerThread.h"

#include <QObject>

#include <mutex>
#include <optional>

namespace {
constexpr int FinishWaitMs = 1000;
}

struct TUnitLookupThread::TShared {
    QThread* thread = nullptr;
    QObject* object = nullptr; // lives in thread
    std::mutex mutex;
    QObject* answers = nullptr; // cleared when the owner is gone
    bool running = false;
    std::optional<std::pair<TUnitLookupAsk, Done>> waiting;
};

TUnitLookupThread::TUnitLookupThread() : shared(std::make_shared<TShared>()), answers(new QObject()) {
    shared->object = new QObject();
    shared->answers = answers;
    shared->thread = StartWorkerThread(QStringLiteral("velmar-lookup"), shared->object);
}

TUnitLookupThread::~TUnitLookupThread() {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->answers = nullptr;
        shared->waiting.reset();
    }
    delete answers;
    EndWorkerThread(shared->thread, FinishWaitMs);
}

void TUnitLookupThread::LookUp(const TUnitLookupAsk& ask, Done done) {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->waiting.emplace(ask, std::move(done));
        if (shared->running) return;
    }
    Next();
}

void TUnitLookupThread::Next() {
    std::pair<TUnitLookupAsk, Done> job;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->running || !shared->waiting) return;
        job = std::move(*shared->waiting);
        shared->waiting.reset();
        shared->running = true;
    }
    std::shared_ptr<TShared> on = shared;
    QMetaObject::invokeMethod(
        on->object,
        [this, on, job = std::move(job)]() {
            const TUnitLookup found = LookUpUnit(job.first);
            std::lock_guard<std::mutex> lock(on->mutex);
            on->running = false;
            if (!on->answers) return;
            QMetaObject::invokeMethod(
                on->answers,
                [this, found, done = job.second] {
                    done(found);
                    Next();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
