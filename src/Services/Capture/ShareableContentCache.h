#pragma once

#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <QCoroTask>
#include <QFuture>
#include <memory>
#include <optional>

// A pending-or-finished load of the shareable content that any number of callers can await;
// a finished load answers at once with the same content or the same error.
class ShareableContentLoad {
public:
    struct Outcome {
        std::optional<ShareableContent> content;
        PlatformCaptureError error;
    };
    explicit ShareableContentLoad(QFuture<Outcome> future) : m_future(std::move(future)) {}
    QCoro::Task<std::expected<ShareableContent, PlatformCaptureError>> result() const;
    bool isFinished() const { return m_future.isFinished(); }
    void waitForFinished() { m_future.waitForFinished(); }

private:
    QFuture<Outcome> m_future;
};

enum class ShareableContentCacheMode { standard, desktopInclusive };
QString toRaw(ShareableContentCacheMode mode);

// At most one content load per mode, without and with the desktop's own windows, each reused
// until it is dropped or replaced by a forced reload. Main thread; the loads run on the pool.
class ShareableContentCache {
public:
    explicit ShareableContentCache(ScreenCaptureBackend& backend) : m_backend(backend) {}
    // Waits for every load it started: they use the backend.
    ~ShareableContentCache();
    ShareableContentCache(const ShareableContentCache&) = delete;
    ShareableContentCache& operator=(const ShareableContentCache&) = delete;

    static ShareableContentCacheMode mode(bool includeDesktopWindows) {
        return includeDesktopWindows ? ShareableContentCacheMode::desktopInclusive
                                     : ShareableContentCacheMode::standard;
    }
    // The mode's load, started now unless one stands and no refresh is forced.
    std::shared_ptr<ShareableContentLoad> prefetch(bool includeDesktopWindows, bool forceRefresh);
    // Drops the mode's entry; no mode drops both. Callers holding a load may still await it.
    void invalidate(std::optional<ShareableContentCacheMode> mode = std::nullopt);

private:
    std::shared_ptr<ShareableContentLoad>& entry(ShareableContentCacheMode mode);
    std::shared_ptr<ShareableContentLoad> makeLoad(bool includeDesktopWindows);

    ScreenCaptureBackend& m_backend;
    std::shared_ptr<ShareableContentLoad> m_standard;
    std::shared_ptr<ShareableContentLoad> m_desktopInclusive;
    std::vector<std::shared_ptr<ShareableContentLoad>> m_startedLoads;
};
