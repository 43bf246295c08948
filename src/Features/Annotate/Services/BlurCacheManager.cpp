/*
 * Looks up, renders and evicts blur bitmaps keyed by annotation id. A request first tries the
 * cache; a miss renders either at once or on the shared pool. A background result returns through
 * the event loop to the main thread, where it is stored, announced and followed by the queued
 * request for that id. The three hashes are touched only on the main thread, so they need no lock;
 * workers see just their copied request.
 */
#include "Features/Annotate/Services/BlurCacheManager.h"

#include "Features/Annotate/Services/CanvasPainting.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <cmath>

// Compares coordinate by coordinate with exact equality, because QRectF's own == is tolerant and
// would treat slightly moved bounds as the same.
bool BlurCacheManager::RenderDescriptor::matches(const RenderDescriptor& o) const {
    return bounds.x() == o.bounds.x() && bounds.y() == o.bounds.y() && bounds.width() == o.bounds.width() &&
           bounds.height() == o.bounds.height() && blurType == o.blurType && effectValue == o.effectValue &&
           sourceSignature == o.sourceSignature && cacheScale == o.cacheScale;
}

BlurCacheManager::BlurCacheManager(QObject* parent) : QObject(parent) {}

BlurCacheManager::~BlurCacheManager() = default;

QThreadPool& BlurCacheManager::renderPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Eight cores give seven threads; the lower bound keeps one thread on a single-core
        // machine.
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *pool;
}

// Shrinks the scale by the square root of the excess, since pixels grow with its square. A 1000 x
// 800 point region at base 2 needs 3.2 million pixels, so the scale becomes 2 * sqrt(0.5), about
// 1.41. The result stays between 1 and the base.
double BlurCacheManager::renderScale(QSize bitmap, QSizeF pointSize, const QRectF& bounds) {
    if (pointSize.width() <= 0)
        return 1;
    const double base = std::max(bitmap.width() / pointSize.width(), 1.0);
    const double pixels = bounds.width() * bounds.height() * base * base;
    if (pixels <= maxCachedPixelsPerBlur)
        return base;
    return std::max(1.0, std::min(base * std::sqrt(maxCachedPixelsPerBlur / pixels), base));
}

std::optional<QImage> BlurCacheManager::renderBlurToImage(const QRectF& b, const QImage& source,
                                                          QSizeF sourceSize, BlurType type,
                                                          double effectValue, double s,
                                                          BlurRenderQuality quality) {
    // Rounding up keeps a fractional edge inside the bitmap: 10.2 points at scale 2 give 21
    // pixels, not 20.
    const int width = int(std::ceil(b.width() * s));
    const int height = int(std::ceil(b.height() * s));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Uses the rounded-up height converted back to points, so the flip fits the actual bitmap
    // rather than the fractional bounds.
    p.setTransform(CanvasPainting::flipTransform(height / s, s));
    const QRectF dest(0, 0, b.width(), b.height());
    if (type == BlurType::solid)
        p.fillRect(dest, Qt::black);
    else
        BlurEffectRenderer::drawEffect(p, type, source, sourceSize, b, dest, effectValue, quality);
    p.end();
    return image;
}

std::optional<QImage> BlurCacheManager::getCachedBlur(const QUuid& id, const QRectF& boundsIn,
                                                      const QImage& source, QSizeF sourcePointSize,
                                                      BlurType type, double effectValue,
                                                      bool allowApproximateReuse, bool renderSynchronously,
                                                      BlurRenderQuality quality) {
    const QRectF bounds = boundsIn.normalized();
    if (source.isNull())
        return std::nullopt;
    // The signature holds sizes only, not pixel content. After swapping in another image of the
    // same size, entries must be dropped through invalidate or clearAll.
    const SourceSignature signature{source.width(), source.height(),
                                    qint64(std::round(sourcePointSize.width())),
                                    qint64(std::round(sourcePointSize.height()))};
    const RenderDescriptor descriptor{bounds, type, effectValue, signature,
                                      renderScale(source.size(), sourcePointSize, bounds)};
    const RenderRequest request{id, descriptor, source, sourcePointSize, quality};
    if (auto hit = cachedImage(id, descriptor, allowApproximateReuse)) {
        if (!hit->exact && !renderSynchronously)
            scheduleAsyncRender(request);
        return hit->image;
    }
    if (renderSynchronously) {
        auto image = renderBlurToImage(bounds, source, sourcePointSize, type, effectValue,
                                       descriptor.cacheScale, quality);
        if (image)
            store(*image, id, descriptor);
        return image;
    }
    scheduleAsyncRender(request);
    return std::nullopt;
}

std::optional<BlurCacheManager::CachedLookup>
BlurCacheManager::cachedImage(const QUuid& id, const RenderDescriptor& d, bool allowApproximateReuse) {
    const auto it = m_cache.find(id);
    if (it == m_cache.end())
        return std::nullopt;
    const RenderDescriptor& e = it->descriptor;
    // Approximate reuse tolerates different bounds and scale only; another effect, strength or
    // source size is a miss.
    if (e.blurType != d.blurType || e.effectValue != d.effectValue ||
        !(e.sourceSignature == d.sourceSignature))
        return std::nullopt;
    const bool exact = e.matches(d);
    if (!exact && !allowApproximateReuse)
        return std::nullopt;
    it->lastAccess = ++m_accessCounter;
    return CachedLookup{it->image, exact};
}

void BlurCacheManager::scheduleAsyncRender(const RenderRequest& request) {
    // While a render runs, a differing request waits in the single slot for its id and overwrites
    // the one before it, so a fast drag skips intermediate bounds.
    if (const auto it = m_inFlight.constFind(request.annotationId); it != m_inFlight.constEnd()) {
        if (!it->descriptor.matches(request.descriptor))
            m_pending.insert(request.annotationId, request);
        return;
    }
    startAsyncRender(request);
}

void BlurCacheManager::startAsyncRender(const RenderRequest& request) {
    // The token tells this render apart from a later one for the same annotation.
    const QUuid token = QUuid::createUuid();
    m_inFlight.insert(request.annotationId, {token, request.descriptor});
    ++m_rendersStarted;
    QPointer<BlurCacheManager> self(this);
    // Only the request travels to the worker; the result comes back through the event loop and is
    // dropped when this manager is gone or the render was superseded.
    (void)QtConcurrent::run(&renderPool(), [self, request, token] {
        auto image = renderBlurToImage(request.descriptor.bounds, request.source, request.sourceSize,
                                       request.descriptor.blurType, request.descriptor.effectValue,
                                       request.descriptor.cacheScale, request.quality);
        // Posts to the application object because the manager may be destroyed while the worker
        // runs; the pointer is then checked on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id = request.annotationId, token, image = std::move(image)] {
                if (self)
                    self->renderLanded(id, token, image);
            },
            Qt::QueuedConnection);
    });
}

void BlurCacheManager::renderLanded(const QUuid& id, const QUuid& token, const std::optional<QImage>& image) {
    const auto it = m_inFlight.constFind(id);
    if (it == m_inFlight.constEnd() || it->token != token)
        return;
    // Copied before the removal, which invalidates the iterator.
    const RenderDescriptor descriptor = it->descriptor;
    m_inFlight.remove(id);
    if (image) {
        // Stored before the callback, so a redraw it triggers can find the new image.
        store(*image, id, descriptor);
        if (onRenderCompleted)
            onRenderCompleted(id, descriptor.bounds);
    }
    // With nothing queued, take returns a default request whose id is null. The queued request
    // starts even if the finished render failed.
    if (auto pending = m_pending.take(id); !pending.annotationId.isNull())
        startAsyncRender(pending);
}

void BlurCacheManager::store(const QImage& image, const QUuid& id, const RenderDescriptor& d) {
    ++m_accessCounter;
    // Inserting replaces the annotation's previous entry, so each id holds one image, and its cost
    // is its pixel count.
    m_cache.insert(id,
                   {image, d, std::max<qint64>(qint64(image.width()) * image.height(), 1), m_accessCounter});
    trimCacheIfNeeded(id);
}

qint64 BlurCacheManager::totalCacheCost() const {
    qint64 total = 0;
    for (const auto& e : m_cache)
        total += e.cost;
    return total;
}

// Removes the entry with the lowest access number until the total fits: three entries of 3 million
// pixels make 9, so one goes and 6 remain. The entry just stored is exempt, and the loop ends when
// it is the only one left.
void BlurCacheManager::trimCacheIfNeeded(const QUuid& protectedId) {
    while (totalCacheCost() > maxTotalCachedPixels) {
        std::optional<QUuid> oldest;
        quint64 oldestAccess = 0;
        for (auto it = m_cache.constBegin(); it != m_cache.constEnd(); ++it) {
            if (it.key() == protectedId)
                continue;
            if (!oldest || it->lastAccess < oldestAccess) {
                oldest = it.key();
                oldestAccess = it->lastAccess;
            }
        }
        if (!oldest)
            return;
        m_cache.remove(*oldest);
    }
}

void BlurCacheManager::invalidate(const QUuid& id) {
    m_cache.remove(id);
    // A running worker is not stopped; without its record here, renderLanded ignores the result.
    m_inFlight.remove(id);
    m_pending.remove(id);
}

void BlurCacheManager::clearAll() {
    m_cache.clear();
    m_inFlight.clear();
    m_pending.clear();
}
