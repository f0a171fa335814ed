#include "records/UnitLookupThread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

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
    shared->thread = new QThread();
    shared->thread->setObjectName(QStringLiteral("velmar-lookup"));
    shared->object = new QObject();
    shared->object->moveToThread(shared->thread);
    QObject::connect(shared->thread, &QThread::finished, shared->object, &QObject::deleteLater);
    shared->answers = answers;
    shared->thread->start();
}

TUnitLookupThread::~TUnitLookupThread() {
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->answers = nullptr;
        shared->waiting.reset();
    }
    delete answers;
    shared->thread->quit();
    if (shared->thread->wait(QDeadlineTimer(FinishWaitMs))) {
        delete shared->thread;
        return;
    }
    QObject::connect(shared->thread, &QThread::finished, shared->thread, &QObject::deleteLater);
}

bool TUnitLookupThread::Busy() const {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->running || shared->waiting.has_value();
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
