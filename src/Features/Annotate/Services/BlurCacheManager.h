#pragma once

#include "Features/Annotate/Services/BlurEffectRenderer.h"
#include "Services/Annotation/BlurType.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <optional>

class QThreadPool;

// One canvas's rendered blur regions, so that a redraw never runs an effect again. Each entry
// holds at most 1.6 million pixels and all of them 8 million (least recently used evicted first).
// Missing or outdated regions render on a bounded pool, at most one render and one queued request
// per annotation; the owner hears on the main thread when one landed. Main thread only.
class BlurCacheManager : public QObject {
    Q_OBJECT
public:
    static constexpr double maxCachedPixelsPerBlur = 1'600'000;
    static constexpr qint64 maxTotalCachedPixels = 8'000'000;

    explicit BlurCacheManager(QObject* parent = nullptr);
    ~BlurCacheManager() override;

    // Called after a background render was stored, with the annotation and its bounds.
    std::function<void(const QUuid&, const QRectF&)> onRenderCompleted;

    // The image to draw over `bounds`, or nothing yet. `source` is the source bitmap and
    // `sourcePointSize` the image's size in points.
    std::optional<QImage> getCachedBlur(const QUuid& id, const QRectF& bounds, const QImage& source,
                                        QSizeF sourcePointSize, BlurType type, double effectValue,
                                        bool allowApproximateReuse, bool renderSynchronously,
                                        BlurRenderQuality quality);
    void invalidate(const QUuid& id);
    void clearAll();

    // Bitmap pixels per point of an entry for these bounds.
    static double renderScale(QSize bitmap, QSizeF pointSize, const QRectF& bounds);
    // Renders one region into its own bitmap; safe on any thread.
    static std::optional<QImage> renderBlurToImage(const QRectF& bounds, const QImage& source,
                                                   QSizeF sourceSize, BlurType type, double effectValue,
                                                   double cacheScale, BlurRenderQuality quality);

    // For tests and the benchmark: what is held and running.
    qsizetype entryCount() const { return m_cache.size(); }
    bool hasEntry(const QUuid& id) const { return m_cache.contains(id); }
    bool isRendering(const QUuid& id) const { return m_inFlight.contains(id); }
    bool hasPendingRequest(const QUuid& id) const { return m_pending.contains(id); }
    qint64 totalCacheCost() const;
    quint64 accessCounter() const { return m_accessCounter; }
    int rendersStarted() const { return m_rendersStarted; }

    // The pool all canvases share: one thread fewer than the machine has cores.
    static QThreadPool& renderPool();

private:
    struct SourceSignature {
        qint64 pixelWidth, pixelHeight, pointWidth, pointHeight;
        bool operator==(const SourceSignature&) const = default;
    };
    struct RenderDescriptor {
        QRectF bounds;
        BlurType blurType;
        double effectValue;
        SourceSignature sourceSignature;
        double cacheScale;
        bool matches(const RenderDescriptor& o) const;
    };
    struct CacheEntry {
        QImage image;
        RenderDescriptor descriptor;
        qint64 cost;
        quint64 lastAccess;
    };
    struct RenderRequest {
        QUuid annotationId;
        RenderDescriptor descriptor;
        QImage source;
        QSizeF sourceSize;
        BlurRenderQuality quality;
    };
    struct InFlightRender {
        QUuid token;
        RenderDescriptor descriptor;
    };
    struct CachedLookup {
        QImage image;
        bool exact;
    };

    std::optional<CachedLookup> cachedImage(const QUuid& id, const RenderDescriptor& d,
                                            bool allowApproximateReuse);
    void scheduleAsyncRender(const RenderRequest& request);
    void startAsyncRender(const RenderRequest& request);
    void renderLanded(const QUuid& id, const QUuid& token, const std::optional<QImage>& image);
    void store(const QImage& image, const QUuid& id, const RenderDescriptor& d);
    void trimCacheIfNeeded(const QUuid& protectedId);

    QHash<QUuid, CacheEntry> m_cache;
    QHash<QUuid, InFlightRender> m_inFlight;
    QHash<QUuid, RenderRequest> m_pending;
    quint64 m_accessCounter = 0;
    int m_rendersStarted = 0;
};
