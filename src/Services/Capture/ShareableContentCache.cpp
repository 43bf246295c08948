/*
 * Shares one pooled content query per mode among its callers. A load is held both by its mode's
 * slot, which prefetch() fills and invalidate() empties, and by the list of started loads that the
 * destructor waits on. Emptying a slot therefore neither cancels a running query nor hides it from
 * that wait.
 */
#include "ShareableContentCache.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

QCoro::Task<std::expected<ShareableContent, PlatformCaptureError>> ShareableContentLoad::result() const {
    // Copied into the coroutine frame: nothing after the co_await touches this object, so the load
    // may be released while a caller waits.
    QFuture<Outcome> future = m_future;
    const Outcome outcome = co_await future;
    if (outcome.content)
        co_return *outcome.content;
    co_return std::unexpected(outcome.error);
}

QString toRaw(ShareableContentCacheMode mode) {
    return mode == ShareableContentCacheMode::standard ? QStringLiteral("standard")
                                                       : QStringLiteral("desktop-inclusive");
}

ShareableContentCache::~ShareableContentCache() {
    for (auto& load : m_startedLoads)
        load->waitForFinished();
}

std::shared_ptr<ShareableContentLoad>& ShareableContentCache::entry(ShareableContentCacheMode mode) {
    return mode == ShareableContentCacheMode::standard ? m_standard : m_desktopInclusive;
}

void ShareableContentCache::invalidate(std::optional<ShareableContentCacheMode> mode) {
    if (!mode || *mode == ShareableContentCacheMode::standard)
        m_standard.reset();
    if (!mode || *mode == ShareableContentCacheMode::desktopInclusive)
        m_desktopInclusive.reset();
}

std::shared_ptr<ShareableContentLoad> ShareableContentCache::makeLoad(bool includeDesktopWindows) {
    ScreenCaptureBackend* backend = &m_backend;
    // Finished loads no longer use the backend, so they can leave the list, which would otherwise
    // grow with each reload.
    std::erase_if(m_startedLoads, [](const auto& load) { return load->isFinished(); });
    QFuture<ShareableContentLoad::Outcome> future = QtConcurrent::run([backend, includeDesktopWindows] {
        ShareableContentLoad::Outcome outcome;
        auto content = backend->shareableContent(includeDesktopWindows);
        if (content)
            outcome.content = std::move(*content);
        else
            outcome.error = content.error();
        return outcome;
    });
    return m_startedLoads.emplace_back(std::make_shared<ShareableContentLoad>(std::move(future)));
}

std::shared_ptr<ShareableContentLoad> ShareableContentCache::prefetch(bool includeDesktopWindows,
                                                                      bool forceRefresh) {
    auto& current = entry(mode(includeDesktopWindows));
    // A finished load counts as standing even if it ended in an error; invalidate() or a forced
    // refresh makes room for a new one.
    if (!forceRefresh && current)
        return current;
    current = makeLoad(includeDesktopWindows);
    return current;
}
