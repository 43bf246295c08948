#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// An image's bytes as a file of the kind its extension names, at the image's pixel density.
namespace ImageFileEncoding {

// Pixels per point of an image, at least 1.
double sourceImageScale(const QImage& image);

// PNG, JPEG ("jpg", "jpeg") or WebP by the lowercased extension; anything else is PNG. PNG and
// JPEG carry 72 × density dots per inch; JPEG at quality 0.9 over white, WebP at 0.85.
std::optional<QByteArray> imageData(const QImage& image, const QString& extension);

} // namespace ImageFileEncoding
