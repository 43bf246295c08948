#pragma once

#include "Platform/Media/MovieWriter.h"

#include <QString>
#include <expected>

// A written movie's streams: how many sound tracks, the picture's nominal rate and frame length.
std::expected<MovieStreamFacts, MediaError> readFfmpegMovieStreamFacts(const QString& path);
