/*
 * Runs still jobs one at a time on a single worker thread shared by all instances. Each job
 * remembers the turn it was queued in, and a changed turn voids it before it starts or before its
 * result is delivered.
 */
#include "OverlayStills.h"

#include "Platform/Foundation/WhenFinished.h"

#include <QThreadPool>
#include <QtConcurrentRun>

namespace {

QThreadPool& stillsPool() {
    static auto* pool = [] {
        auto* p = new QThreadPool; // lives until exit, like the overlays' engine
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

OverlayStills::~OverlayStills() {
    beginTurn();
    // Waits out a job already running, since the turn is checked only before a job starts.
    for (QFuture<std::optional<QImage>>& still : m_taking)
        still.waitForFinished();
}

QFuture<std::optional<QImage>> OverlayStills::queue(Job job) {
    std::erase_if(m_taking, [](const QFuture<std::optional<QImage>>& f) { return f.isFinished(); });
    m_taking.push_back(QtConcurrent::run(
        &stillsPool(),
        [job = std::move(job), turn = m_turn, asked = m_turn->load()]() -> std::optional<QImage> {
            if (turn->load() != asked)
                return std::nullopt;
            return job();
        }));
    return m_taking.back();
}

void OverlayStills::take(QObject* context, Job job, std::function<void(const std::optional<QImage>&)> then) {
    whenFinished(
        queue(std::move(job)), context,
        [turn = m_turn, asked = m_turn->load(), then = std::move(then)](const std::optional<QImage>& still) {
            // Checked again because the turn may have changed while the job ran; then the callback
            // is not called.
            if (turn->load() == asked)
                then(still);
        });
}

// Blocks the caller until the jobs queued ahead are through as well.
std::optional<QImage> OverlayStills::takeNow(Job job) {
    return queue(std::move(job)).result();
}
