/*
 * Declares the conversions between a QImage and planar picture data; either can fail with a
 * MediaError.
 */
#pragma once

#include "Platform/Media/PlanarPictures.h"

std::expected<void, MediaError> ffmpegImageToPlanar(const QImage& image,
                                                    const PlanarPictures::Target& target);
std::expected<QImage, MediaError> ffmpegPlanarToImage(const MoviePlanarFrame& frame);
