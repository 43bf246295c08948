#pragma once

#include "AreaSelectionBackdrop.h"
#include "CaptureExclusions.h"
#include "CaptureTypes.h"
#include "FrozenDisplaySnapshot.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <expected>
#include <memory>

struct FrozenAreaCropResult {
    QImage image;
    double scaleFactor = 1;
    QRectF screenRect; // global points, after pixel alignment
};

class ScreenCaptureManager;
class ShareableContentLoad;

// The stills of one selection: the backdrops the overlays show, displays frozen later, and the
// crops cut from them once a rectangle is chosen. Used from the main thread; the static crops
// keep no state and run anywhere.
class FrozenAreaCaptureSession {
public:
    static std::shared_ptr<FrozenAreaCaptureSession>
    fromSnapshots(const std::vector<FrozenDisplaySnapshot>& snapshots);
    static std::shared_ptr<FrozenAreaCaptureSession> fromSnapshot(const FrozenDisplaySnapshot& snapshot);
    // Freezes the displays through the manager and wraps the stills; the manager's error as it is.
    static QCoro::Task<CaptureExpected<std::shared_ptr<FrozenAreaCaptureSession>>>
    prepare(ScreenCaptureManager& captureManager, std::optional<QSet<quint32>> displayIDs, bool showCursor,
            CaptureExclusions exclusions, std::shared_ptr<ShareableContentLoad> prefetchedContentTask);

    const QHash<quint32, FrozenDisplaySnapshot>& allSnapshots() const { return m_snapshots; }
    QSet<quint32> displayIDs() const;
    bool containsSnapshot(quint32 displayID) const { return m_snapshots.contains(displayID); }
    QSet<quint32> missingSnapshotDisplayIDs(const QSet<quint32>& displayIDs) const;
    void addSnapshot(const FrozenDisplaySnapshot& snapshot) {
        m_snapshots.insert(snapshot.displayID, snapshot);
    }
    void invalidate() { m_snapshots.clear(); }

    QHash<quint32, AreaSelectionBackdrop> backdrops() const;
    std::optional<AreaSelectionBackdrop> backdrop(quint32 displayID) const;

    // The crop of a selection on one display, from that display's still.
    std::expected<FrozenAreaCropResult, CaptureError> cropImage(const AreaSelectionResult& selection,
                                                                double minimumOutputScaleFactor) const;
    static std::expected<FrozenAreaCropResult, CaptureError>
    cropImage(const QHash<quint32, FrozenDisplaySnapshot>& snapshots, const AreaSelectionResult& selection,
              double minimumOutputScaleFactor);

    std::expected<FrozenAreaCropResult, CaptureError>
    cropCompositeImage(const AreaSelectionResult& selection, double minimumOutputScaleFactor) const;
    static std::expected<FrozenAreaCropResult, CaptureError>
    cropCompositeImage(const QHash<quint32, FrozenDisplaySnapshot>& snapshots,
                       const AreaSelectionResult& selection, double minimumOutputScaleFactor);

    struct Promoted {
        QImage image;
        double scale = 1;
    };
    static Promoted imageByPromotingScaleIfNeeded(const QImage& image, const QSizeF& logicalSize,
                                                  double sourceScaleFactor, double minimumOutputScaleFactor,
                                                  const std::optional<QString>& colorSpaceName);
    static QImage sharpenPromotedImageIfUseful(const QImage& image,
                                               const std::optional<QString>& colorSpaceName);

    // Outward to whole pixels of scale `s`, then clipped to `bounds`.
    static QRectF pixelAlignedRect(const QRectF& rect, double scaleFactor, const QRectF& bounds);
    // The pixel rectangle (top-left origin) of a display-local rectangle (bottom-left origin).
    static QRect pixelRect(const QRectF& local, double scale, double displayHeight, const QSize& imageSize);

    // The pixels of a display's still (top-left origin) that a display-local rectangle (bottom-left
    // origin) touches, at least one each way, within the image; and the points of such pixels.
    static QRect pixelsTouched(const QRectF& local, double scale, double displayHeight,
                               const QSize& imageSize);
    // The same, wherever they lie.
    static QRect pixelsTouched(const QRectF& local, double scale, double displayHeight);
    static QRectF pointsOfPixels(const QRect& pixels, double scale, double displayHeight);
    // The root pixels a selection spans: its top-left corner taken on the still that holds it,
    // its bottom-right one on the still holding its last pixel, each at that display's scale.
    // None where a corner lies on no still that knows its root pixels.
    static std::optional<QRect> rootPixelsSpanned(const QHash<quint32, FrozenDisplaySnapshot>& snapshots,
                                                  const QRectF& selection);

    static std::optional<QImage> scaledImage(const QImage& image, int width, int height,
                                             const std::optional<QString>& colorSpaceName);
    static std::optional<QImage> sharpenedImage(const QImage& image,
                                                const std::optional<QString>& colorSpaceName);

private:
    QHash<quint32, FrozenDisplaySnapshot> m_snapshots;
};
