#pragma once

#include "MediaError.h"
#include "MovieWriter.h"

#include <QImage>
#include <expected>

// RGB pictures to and from the limited-range BT.709 4:2:0 planes movies are written in, by the
// conversion the movie writer gives its own frames.
namespace PlanarPictures {

struct Target {
    QSize size;
    uint8_t* planes[3] = {};
    int strides[3] = {};
};

// `image` (alpha laid over black) into planes of its own size, chroma rounded up for odd sizes.
std::expected<void, MediaError> fromImage(const QImage& image, const Target& target);
// Opaque Format_RGB32 of the frame's size.
std::expected<QImage, MediaError> toImage(const MoviePlanarFrame& frame);

} // namespace PlanarPictures
