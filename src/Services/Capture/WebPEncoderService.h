#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// WebP through libwebp, fed straight (un-premultiplied) RGBA.
namespace WebPEncoderService {

// Encoded bytes at `quality` (0 to 1, the encoder's 0 to 100), or nothing; failures are logged.
std::optional<QByteArray> encode(const QImage& image, double quality);
// Encodes and writes atomically; false on any failure (logged in category export).
bool write(const QImage& image, const QString& path, double quality);
// Decodes WebP bytes into a premultiplied image; null on failure.
QImage decode(const QByteArray& data);

} // namespace WebPEncoderService
