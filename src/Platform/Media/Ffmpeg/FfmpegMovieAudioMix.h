/*
 * Declares two FFmpeg movie audio entry points that return failures as std::expected errors.
 */
#pragma once

#include "Platform/Media/MovieAudioMix.h"

std::expected<MovieTrackList, MediaError> readFfmpegMovieTracks(const QString& path);
std::expected<void, MovieAudioMixError> writeFfmpegMovieAudioMix(const MovieAudioMixSettings& settings);
