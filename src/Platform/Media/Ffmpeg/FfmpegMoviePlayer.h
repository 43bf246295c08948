/*
 * Opens a movie for playback and returns its player or an error.
 */
#pragma once

#include "Platform/Media/MoviePlayer.h"

std::expected<std::unique_ptr<MoviePlayer>, MediaError>
openFfmpegMoviePlayer(const QString& path, MoviePlayer::Callbacks callbacks);
