#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QUrl>
#include <QtGlobal>
#include <optional>

// Encodes images as lossy WebP with libwebp (photo preset, fast method, one extra thread).
// libwebp takes straight alpha, so pixels are handed over un-premultiplied: a premultiplied
// buffer would darken every half-transparent pixel.
namespace WebPEncoderService {

// `quality` is a fraction from 0 to 1; libwebp gets quality × 100 and rejects anything outside 0…100.
std::optional<QByteArray> encode(const QImage& image, double quality);
// Writes atomically: a failed write leaves whatever was at `url` untouched.
bool write(const QImage& image, const QUrl& url, double quality);
// Decodes WebP bytes into a premultiplied image; null on failure, and null without allocating
// when decoding would take more than `allocationLimitBytes`.
QImage decode(const QByteArray& data, std::optional<qint64> allocationLimitBytes = std::nullopt);
// The pixel size a WebP file declares, from its first `headerBytes` (or fewer); none for anything
// else. Never needs the rest of the file.
inline constexpr qint64 headerBytes = 64;
std::optional<QSize> headerSize(const QByteArray& head);

} // namespace WebPEncoderService
