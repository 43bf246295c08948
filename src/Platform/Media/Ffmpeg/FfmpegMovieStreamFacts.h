/*
 * Reads a movie file's stream facts through FFmpeg, or returns an error.
 */
#pragma once

#include "Platform/Media/MovieStreamFacts.h"

std::expected<MovieStreamFacts, MediaError> readFfmpegMovieStreamFacts(const QString& path);
