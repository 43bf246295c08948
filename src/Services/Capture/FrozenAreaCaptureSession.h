#pragma once

#include "AreaSelectionBackdrop.h"
#include "CaptureTypes.h"
#include "FrozenDisplaySnapshot.h"

#include <QHash>
#include <QSizeF>
#include <expected>
#include <memory>

struct FrozenAreaCropResult {
    QImage image;
    double scaleFactor = 1;
    QRectF screenRect; // global points, after pixel alignment
};

// The stills of one selection and the crops taken from them. This holds the composite crop and
// the scale promotion that the live captures use; the session's selection-time operations
// (backdrops, lazily added displays, the single-display crop) build on it.
class FrozenAreaCaptureSession {
public:
    static std::shared_ptr<FrozenAreaCaptureSession>
    fromSnapshots(const std::vector<FrozenDisplaySnapshot>& snapshots);

    const QHash<quint32, FrozenDisplaySnapshot>& allSnapshots() const { return m_snapshots; }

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

    static std::optional<QImage> scaledImage(const QImage& image, int width, int height,
                                             const std::optional<QString>& colorSpaceName);
    static std::optional<QImage> sharpenedImage(const QImage& image,
                                                const std::optional<QString>& colorSpaceName);

private:
    QHash<quint32, FrozenDisplaySnapshot> m_snapshots;
};
