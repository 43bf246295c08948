/*
 * Finds QR codes by flattening the image to 8-bit grey and running ZXing twice, first on the grey
 * pixels and then on their inverse. Both passes append to one list, and a result with the same
 * payload and largely the same place as an earlier one is dropped.
 */
#include "ZXingBarcodeReader.h"

#include "Platform/Foundation/ImageEncoding.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>

#include <algorithm>

namespace {

QRectF normalisedBounds(const ZXing::Position& position, int width, int height) {
    double minX = position[0].x, maxX = minX, minY = position[0].y, maxY = minY;
    for (const auto& p : position) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    // ZXing's corners are pixel centres: widen to the pixels' edges, then flip to y-up.
    maxX += 1;
    maxY += 1;
    // In a 100 by 100 image, corners from 10 to 29 on both axes widen to 10 and 30, giving x 0.1,
    // y 1 - 30/100 = 0.7 and a width and height of 0.2.
    return QRectF(minX / width, 1.0 - maxY / height, (maxX - minX) / width, (maxY - minY) / height);
}

// The shared area must exceed half of the smaller box, so a small box inside a large one counts,
// while boxes that merely touch do not.
bool overlaps(const QRectF& a, const QRectF& b) {
    const QRectF shared = a.intersected(b);
    return !shared.isEmpty() &&
           shared.width() * shared.height() > 0.5 * std::min(a.width() * a.height(), b.width() * b.height());
}

} // namespace

std::expected<QList<BarcodeObservation>, BarcodeReaderError>
ZXingBarcodeReader::detectQRCodes(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::unexpected(BarcodeReaderError{QStringLiteral("The image is empty.")});
    // Transparent areas read as white, as they show on a light page.
    const QImage gray = ImageEncoding::flattenedOntoWhite(image).convertToFormat(QImage::Format_Grayscale8);

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);

    QList<BarcodeObservation> observations;
    auto read = [&](const QImage& pixels) {
        // QImage pads rows to four bytes: a 101-pixel grey row takes 104, so the view needs the
        // stride to find each row.
        const ZXing::ImageView view(pixels.constBits(), pixels.width(), pixels.height(),
                                    ZXing::ImageFormat::Lum, int(pixels.bytesPerLine()));
        for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid())
                continue;
            BarcodeObservation observation;
            observation.symbology = result.format() == ZXing::BarcodeFormat::QRCode
                                        ? BarcodeObservation::Symbology::qr
                                        : BarcodeObservation::Symbology::other;
            observation.boundingBox = normalisedBounds(result.position(), pixels.width(), pixels.height());
            // Binary codes keep an absent payload and compare equal to each other, so only their
            // position tells them apart below.
            if (result.contentType() != ZXing::ContentType::Binary)
                observation.payload = QString::fromStdString(result.text());
            const bool seen = std::any_of(observations.begin(), observations.end(), [&](const auto& other) {
                return other.payload == observation.payload &&
                       overlaps(other.boundingBox, observation.boundingBox);
            });
            if (!seen)
                observations.append(observation);
        }
    };
    read(gray);
    QImage inverted = gray;
    inverted.invertPixels();
    read(inverted);
    return observations;
}
