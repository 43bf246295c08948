#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

using SharedImage = std::shared_ptr<const QImage>;

// Reading image files for the editor. A file's pixel grid and its size in points differ on
// high-density displays; the point size of a QImage is its deviceIndependentSize, so the
// loaders express a density by the device pixel ratio and never touch the pixels.
namespace AnnotateImageLoading {

// The backing scale of the primary screen, or nothing without a screen.
std::optional<double> mainScreenScale();

// The density scale the bytes declare (1 = 72 dpi): a PNG's pHYs chunk in pixels per metre or a
// JPEG's JFIF density in dpi or dots per centimetre, the larger axis. Nothing when the file
// declares none, declares a zero or negative axis, or is of another type.
std::optional<double> densityScaleFactor(const QByteArray& bytes);
std::optional<double> fileDensityScaleFactor(const QUrl& url);

// The logical size for an image reporting one point per pixel at scale `s` > 1; nothing when the
// size must stay (scale of 1 or less, already logical, any other relation of points to pixels).
std::optional<QSizeF> normalizedRetinaLogicalSizeIfNeeded(const QImage& image, double scale);
// The same for an image of `pixels` reporting `points`.
std::optional<QSizeF> normalizedRetinaLogicalSizeIfNeeded(QSize pixels, QSizeF points, double scale);

// Decodes the file and corrects its point size for the declared density, else the screen's
// scale, else 2. Nothing when the file is no readable image.
SharedImage loadImageWithCorrectScale(const QUrl& url, std::optional<double> screenScale = mainScreenScale());
// The same for bytes already read.
SharedImage imageWithCorrectScale(const QByteArray& bytes,
                                  std::optional<double> screenScale = mainScreenScale());

// A preview of a large interlaced PNG for a window of `display` pixels, 8 bits a channel, at the
// point size imageWithCorrectScale gives the whole picture; nothing when the bytes need the whole
// decode (another kind of file, not interlaced, cut off, or not larger than the window).
SharedImage previewWithCorrectScale(const QByteArray& bytes, QSize display,
                                    std::optional<double> screenScale = mainScreenScale());
// The same preview at the point size `points` gives the whole picture of `pixels`.
SharedImage previewAtPointSize(const QByteArray& bytes, QSize display,
                               const std::function<QSizeF(QSize pixels)>& points);

// The file's bytes, or nothing on any read error.
std::optional<QByteArray> readImageData(const QUrl& url);

// A plain decode with the point size untouched (background pictures).
SharedImage readImageFile(const QUrl& url);

} // namespace AnnotateImageLoading
