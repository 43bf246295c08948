/*
 * Declares the FFmpeg reader of a movie's packet sizes and times.
 */
#pragma once

#include "Platform/Media/MoviePictureBytes.h"

std::expected<MoviePictureBytes, MediaError> readFfmpegPictureBytes(const QString& path);
