/*
 * Finds the box around the pixels whose alpha lies above a threshold and crops the image to it.
 * trimTransparentWindowFringe asks transparentFringeBounds, which tries the image's own bytes
 * first and then a redrawn copy; both ways end in the same scan. Whenever no box is found or
 * nothing would be cut, the caller gets the input image back with didTrim false.
 */
#include "WindowFringeTrimmer.h"

#include <QPainter>

std::optional<int> WindowFringeTrimmer::alphaByteOffset(QImage::Format format) {
    // Byte offsets in memory on this little-endian machine.
    switch (format) {
    case QImage::Format_ARGB32: // 0xAARRGGBB words: B, G, R, A
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888: // bytes R, G, B, A
    case QImage::Format_RGBA8888_Premultiplied:
        return 3;
    // Other formats go through the redraw, which converts them to a layout with a known alpha
    // byte.
    default:
        return std::nullopt;
    }
}

std::optional<QRect> WindowFringeTrimmer::scanTransparentFringeBounds(const uchar* pixels, int w, int h,
                                                                      qsizetype r, int p, int o, quint8 t) {
    if (w < 1 || h < 1 || o >= p)
        return std::nullopt;
    // The comparison is strict: with threshold 0 any alpha from 1 up is content. The offset is
    // computed in qsizetype so that large images do not overflow int.
    const auto content = [&](int x, int y) { return pixels[qsizetype(y) * r + qsizetype(x) * p + o] > t; };
    const auto rowHas = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (content(x, y))
                return true;
        return false;
    };
    int top = -1;
    for (int y = 0; y < h && top < 0; ++y)
        if (rowHas(y))
            top = y;
    // No row has content, so there is no box. Past this point at least one pixel counts, and the
    // searches below must succeed or keep their start value.
    if (top < 0)
        return std::nullopt;
    int bottom = top;
    for (int y = h - 1; y > top; --y)
        if (rowHas(y)) {
            bottom = y;
            break;
        }
    // Only rows from top to bottom are read, as the rows outside are known to hold no content.
    const auto columnHas = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (content(x, y))
                return true;
        return false;
    };
    int left = 0;
    for (int x = 0; x < w; ++x)
        if (columnHas(x)) {
            left = x;
            break;
        }
    int right = left;
    for (int x = w - 1; x > left; --x)
        if (columnHas(x)) {
            right = x;
            break;
        }
    // Both edges are inclusive, hence the + 1: content in columns 2 to 6 and rows 1 to 5 gives
    // QRect(2, 1, 5, 5).
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

std::optional<QRect> WindowFringeTrimmer::directTransparentFringeBounds(const QImage& image, quint8 t) {
    if (image.isNull() || image.depth() != 32)
        return std::nullopt;
    const auto offset = alphaByteOffset(image.format());
    if (!offset)
        return std::nullopt;
    // The scan reads raw memory, so each row must hold 4 bytes per pixel and the buffer all the
    // rows.
    if (image.bytesPerLine() < 4 * image.width() ||
        image.sizeInBytes() < qsizetype(image.height()) * image.bytesPerLine())
        return std::nullopt;
    return scanTransparentFringeBounds(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                                       4, *offset, t);
}

std::optional<QRect> WindowFringeTrimmer::redrawTransparentFringeBounds(const QImage& image, quint8 t) {
    QImage buffer(image.size(), QImage::Format_RGBA8888_Premultiplied);
    if (buffer.isNull())
        return std::nullopt;
    // A new QImage has undefined contents; without the fill, transparent source pixels would be
    // blended over leftovers.
    buffer.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the buffer's bytes are read.
        QPainter painter(&buffer);
        painter.drawImage(0, 0, image);
    }
    return scanTransparentFringeBounds(buffer.constBits(), buffer.width(), buffer.height(),
                                       buffer.bytesPerLine(), 4, 3, t);
}

std::optional<QRect> WindowFringeTrimmer::transparentFringeBounds(const QImage& image, quint8 t) {
    // An empty result means either an unreadable layout or no content at all, so a fully
    // transparent image is also redrawn and scanned again before it yields nothing.
    if (auto direct = directTransparentFringeBounds(image, t))
        return direct;
    return redrawTransparentFringeBounds(image, t);
}

WindowFringeTrimmer::TrimResult WindowFringeTrimmer::trimTransparentWindowFringe(const QImage& image,
                                                                                 quint8 t) {
    const int W = image.width(), H = image.height();
    if (W <= 0 || H <= 0)
        return {image, false};
    const auto bounds = transparentFringeBounds(image, t);
    if (!bounds)
        return {image, false};
    const QRect rect = bounds->intersected(QRect(0, 0, W, H));
    // A box as large as the image means there is no fringe, which saves a copy.
    if (rect.isEmpty() || rect == QRect(0, 0, W, H))
        return {image, false};
    QImage cut = image.copy(rect);
    if (cut.isNull())
        return {image, false};
    return {cut, true};
}
