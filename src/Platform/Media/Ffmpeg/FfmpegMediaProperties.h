/*
 * Declares the lookup of a media file's duration and picture size.
 */
#pragma once

#include "Platform/Media/MediaProperties.h"

std::optional<MediaProperties> readFfmpegMediaProperties(const QString& path);
