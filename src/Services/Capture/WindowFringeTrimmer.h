#pragma once

#include <QImage>
#include <QRect>
#include <optional>

// Cuts the transparent fringe off a window image: the smallest rectangle holding every pixel
// whose alpha exceeds a threshold. Reads the image's own bytes where their layout is known and a
// redrawn copy otherwise. Pure; any thread.
class WindowFringeTrimmer {
public:
    struct TrimResult {
        QImage image;
        bool didTrim = false;
    };
    static TrimResult trimTransparentWindowFringe(const QImage& image, quint8 alphaThreshold);
    static std::optional<QRect> transparentFringeBounds(const QImage& image, quint8 alphaThreshold);
    static std::optional<QRect> directTransparentFringeBounds(const QImage& image, quint8 alphaThreshold);
    static std::optional<QRect> redrawTransparentFringeBounds(const QImage& image, quint8 alphaThreshold);
    static std::optional<QRect> scanTransparentFringeBounds(const uchar* pixels, int width, int height,
                                                            qsizetype bytesPerRow, int bytesPerPixel,
                                                            int alphaOffset, quint8 alphaThreshold);
    static std::optional<int> alphaByteOffset(QImage::Format format);
};
