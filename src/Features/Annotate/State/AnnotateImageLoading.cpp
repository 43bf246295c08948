/*
 * Reads image files and gives the decoded picture a device pixel ratio that yields its size in
 * points. Bytes come in through readImageData, densityScaleFactor looks for a declared density in
 * their PNG or JPEG headers, and normalizedRetinaLogicalSizeIfNeeded decides whether the point
 * size has to change. imageWithCorrectScale applies that decision to the whole decode, while the
 * preview functions apply it to a smaller picture of an interlaced PNG, so both occupy the same
 * size in points. The functions keep no state between calls, and failures come back as an empty
 * optional or a null image.
 */
#include "Features/Annotate/State/AnnotateImageLoading.h"

#include "Features/Annotate/State/AnnotateImageCoding.h"

#include "Platform/Foundation/PngPreview.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <cmath>

namespace AnnotateImageLoading {

namespace {

// The caller must have checked that four bytes are left. The pointer may be unaligned, which
// qFromBigEndian permits.
quint32 be32(const char* p) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p));
}
quint16 be16(const char* p) {
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(p));
}

// Walks the chunks, each made of a 4-byte length, a 4-byte type, the data and a 4-byte checksum. A
// pHYs value of 5669 pixels per metre gives 5669 × 0.0254 ≈ 144 dpi, which densityScaleFactor
// turns into a scale of about 2.
std::optional<std::pair<double, double>> pngDpi(const QByteArray& b) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!b.startsWith(signature))
        return std::nullopt;
    qsizetype at = 8;
    while (at + 8 <= b.size()) {
        const quint32 length = be32(b.constData() + at);
        const QByteArray type = b.mid(at + 4, 4);
        const qsizetype data = at + 8;
        // The length is compared with the file size before the cast, so that a huge declared value
        // cannot become a negative offset where qsizetype has 32 bits. A chunk cut off by the end
        // of the file ends the search.
        if (length > quint32(b.size()) || data + qsizetype(length) > b.size())
            return std::nullopt;
        if (type == "pHYs") {
            // Unit 1 is the metre; unit 0 gives only the aspect ratio, no density.
            if (length < 9 || b[data + 8] != 1)
                return std::nullopt;
            return std::pair{be32(b.constData() + data) * 0.0254, be32(b.constData() + data + 4) * 0.0254};
        }
        // PNG requires pHYs to stand before the pixel data, so searching further is pointless.
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        // The last 4 bytes are the checksum, which is skipped unverified. IHDR at offset 8 with 13
        // bytes of data leads to 16 + 13 + 4 = 33.
        at = data + qsizetype(length) + 4;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> jpegDpi(const QByteArray& b) {
    if (b.size() < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8)
        return std::nullopt;
    qsizetype at = 2;
    while (at + 4 <= b.size() && uchar(b[at]) == 0xFF) {
        const uchar marker = uchar(b[at + 1]);
        // A JPEG segment length counts its own two bytes but not the marker, so a value below 2 is
        // malformed and the next segment starts at at + 2 + length.
        const quint16 length = be16(b.constData() + at + 2);
        if (length < 2 || at + 2 + length > b.size())
            return std::nullopt;
        const qsizetype data = at + 4;
        // A length of 16 covers the 14 bytes of a JFIF header without thumbnail, so the reads up
        // to data + 11 stay inside the segment. The explicit size 5 keeps the closing zero byte in
        // the comparison.
        if (marker == 0xE0 && length >= 16 && b.mid(data, 5) == QByteArray("JFIF\0", 5)) {
            const uchar units = uchar(b[data + 7]);
            const double x = be16(b.constData() + data + 8);
            const double y = be16(b.constData() + data + 10);
            if (units == 1)
                return std::pair{x, y};
            if (units == 2)
                return std::pair{x * 2.54, y * 2.54};
            // Unit 0 states only an aspect ratio, no density.
            return std::nullopt;
        }
        // Start of scan: the headers are over.
        if (marker == 0xDA)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<QByteArray> readAll(const QUrl& url) {
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // QFile::readAll cannot report a failure itself, so a read that broke off midway shows only in
    // the error state. An empty file is no error and gives empty bytes.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

template <typename Body> auto scoped(const QUrl& url, Body&& body) {
    return SandboxFileAccessManager::shared().withScopedAccess(url, std::forward<Body>(body));
}

using AnnotateImageCoding::decodedImage;

} // namespace

std::optional<double> mainScreenScale() {
    // Screens exist only under a QGuiApplication. A plain QCoreApplication, or no application at
    // all, gives nothing, and the loaders then fall back to 2.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    if (const auto* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return std::nullopt;
}

std::optional<double> densityScaleFactor(const QByteArray& bytes) {
    auto dpi = pngDpi(bytes);
    if (!dpi)
        dpi = jpegDpi(bytes);
    // Written as negated comparisons so that a NaN would be rejected as well.
    if (!dpi || !(dpi->first > 0) || !(dpi->second > 0))
        return std::nullopt;
    const double factor = std::max(dpi->first, dpi->second) / 72.0;
    if (!std::isfinite(factor) || !(factor > 0))
        return std::nullopt;
    return factor;
}

std::optional<double> fileDensityScaleFactor(const QUrl& url) {
    const auto bytes = readImageData(url);
    return bytes ? densityScaleFactor(*bytes) : std::nullopt;
}

std::optional<QSizeF> normalizedRetinaLogicalSizeIfNeeded(const QImage& image, double s) {
    if (image.isNull())
        return std::nullopt;
    return normalizedRetinaLogicalSizeIfNeeded(image.size(), image.deviceIndependentSize(), s);
}

// At scale 2, an image of 2000 × 1000 pixels reporting 2000 × 1000 points gets 1000 × 500; one
// already reporting 1000 × 500 gets nothing. Both axes must agree within half a point.
std::optional<QSizeF> normalizedRetinaLogicalSizeIfNeeded(QSize pixels, QSizeF points, double s) {
    if (!(s > 1))
        return std::nullopt;
    const double W = pixels.width();
    const double H = pixels.height();
    if (W < 1 || H < 1)
        return std::nullopt;
    // A tiny image can pass both tests: 1 × 1 at scale 1.5 lies within half a point of 0.67.
    // Testing this one first leaves such an image as it is.
    if (std::abs(points.width() - W / s) < 0.5 && std::abs(points.height() - H / s) < 0.5)
        return std::nullopt;
    if (std::abs(points.width() - W) < 0.5 && std::abs(points.height() - H) < 0.5)
        return QSizeF(W / s, H / s);
    return std::nullopt;
}

SharedImage loadImageWithCorrectScale(const QUrl& url, std::optional<double> screenScale) {
    // One read serves the pixels and the density.
    const auto bytes = readImageData(url);
    return bytes ? imageWithCorrectScale(*bytes, screenScale) : nullptr;
}

SharedImage imageWithCorrectScale(const QByteArray& bytes, std::optional<double> screenScale) {
    auto image = decodedImage(bytes);
    if (!image)
        return nullptr;
    // A declared density wins even when it is 1: a JPEG stating 72 dpi keeps one point a pixel on
    // a screen of scale 2, while a 3000-pixel-wide file stating nothing becomes 1500 points wide
    // there.
    const double scale = densityScaleFactor(bytes).value_or(screenScale.value_or(2.0));
    if (const auto size = normalizedRetinaLogicalSizeIfNeeded(*image, scale)) {
        // The decoded image is shared as const, so the ratio is set on a copy. The width alone
        // determines it, since both axes were divided by the same scale.
        QImage corrected = *image;
        corrected.setDevicePixelRatio(corrected.width() / size->width());
        return std::make_shared<const QImage>(std::move(corrected));
    }
    return image;
}

SharedImage previewAtPointSize(const QByteArray& bytes, QSize display,
                               const std::function<QSizeF(QSize pixels)>& points) {
    const auto header = PngPreview::header(bytes);
    // The limit is tested on the full size, so no preview appears for a picture that the whole
    // decode would refuse.
    if (!header || !header->interlaced || !AnnotateImageCoding::fitsDecoderLimit(header->size))
        return nullptr;
    auto preview = PngPreview::interlacedPreview(bytes, display);
    if (!preview)
        return nullptr;
    // The callback receives the pixel size of the whole picture, not of the preview. For 8000
    // pixels shown at 4000 points, a preview 1000 pixels wide gets the ratio 0.25 and still
    // measures 4000 points.
    const QSizeF size = points(header->size);
    if (!(size.width() > 0))
        return nullptr;
    preview->setDevicePixelRatio(preview->width() / size.width());
    return std::make_shared<const QImage>(std::move(*preview));
}

SharedImage previewWithCorrectScale(const QByteArray& bytes, QSize display,
                                    std::optional<double> screenScale) {
    // The whole decode has one point a pixel, rescaled as imageWithCorrectScale does.
    const double scale = densityScaleFactor(bytes).value_or(screenScale.value_or(2.0));
    // Must choose the scale and size as imageWithCorrectScale does; otherwise the picture would
    // change size when the whole decode takes the preview's place.
    return previewAtPointSize(bytes, display, [scale](QSize pixels) {
        return normalizedRetinaLogicalSizeIfNeeded(pixels, QSizeF(pixels), scale).value_or(QSizeF(pixels));
    });
}

std::optional<QByteArray> readImageData(const QUrl& url) {
    return scoped(url, [&] { return readAll(url); });
}

SharedImage readImageFile(const QUrl& url) {
    const auto bytes = readImageData(url);
    return bytes ? decodedImage(*bytes) : nullptr;
}

} // namespace AnnotateImageLoading
