/*
 * Declares the movie export call: a callback receives progress, a stop token asks it to end early.
 */
#pragma once

#include "Platform/Media/MovieExport.h"

std::expected<MovieExportResult, MediaError> exportFfmpegMovie(const MovieExportSettings& settings,
                                                               const std::function<void(double)>& progress,
                                                               std::stop_token stop);
