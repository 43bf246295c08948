#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

// One display frozen into a still. `screenFrame` is in global points (origin at the primary
// screen's bottom-left, y up); `image` holds the pixels of the whole display.
struct FrozenDisplaySnapshot {
    quint32 displayID = 0;
    QRectF screenFrame;
    double scaleFactor = 1;
    std::optional<QString> colorSpaceName;
    QImage image;
    // Where the display's pixels lie on the root; empty where unknown. The displays' points are
    // each display's own (a scaled one's lie apart from its neighbours'), its root pixels are shared.
    QRect rootPixels{};

    // Pixels per point measured from the image itself, else max(1, scaleFactor).
    double pixelScaleFactor() const;
};

// A screen of the current screen list, in the engine's global space.
struct CaptureScreen {
    quint32 displayID = 0;
    QRectF frame; // global points, y up
    double backingScaleFactor = 1;
    std::optional<QString> colorSpaceName;
    QRectF visibleFrame{}; // the frame less the panels, global points, y up
    QRect rootPixels{};    // the display's root pixels; empty where unknown
};

namespace CaptureColorSpaces {
inline const QString sRGB = QStringLiteral("kCGColorSpaceSRGB");
inline const QString displayP3 = QStringLiteral("kCGColorSpaceDisplayP3");
} // namespace CaptureColorSpaces
