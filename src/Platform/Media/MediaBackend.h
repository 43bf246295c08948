#pragma once

#include "GIFFrameEncoder.h"
#include "MediaFrameReader.h"
#include "MediaProperties.h"
#include "MovieAudioMix.h"
#include "MovieExport.h"
#include "MoviePictureBytes.h"
#include "MoviePlayer.h"
#include "MovieSampleReader.h"
#include "MovieWriter.h"
#include "PlanarPictures.h"

// What the movie module offers. FFmpeg and the eighty-odd libraries behind it live in a module of
// their own that is loaded on the first use of a movie, so that an idle application maps none of
// them.
struct MediaBackend {
    MediaFrameReader& (*frameReader)();
    // Without a palette each frame gets its own.
    std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> (*createGIFEncoder)(
        const QSize& size, const GIFPalette* palette);
    std::expected<std::unique_ptr<GIFPaletteBuilder>, MediaError> (*createGIFPaletteBuilder)(
        const QSize& size);
    std::expected<std::unique_ptr<MovieSampleReader>, MediaError> (*openMovie)(const QString& path);
    std::optional<MediaProperties> (*readProperties)(const QString& path);
    std::expected<std::unique_ptr<MovieWriter>, MediaError> (*createMovieWriter)(
        const MovieWriterSettings& settings);
    std::expected<MovieStreamFacts, MediaError> (*readMovieStreamFacts)(const QString& path);
    std::expected<MovieTrackList, MediaError> (*readMovieTracks)(const QString& path);
    std::expected<void, MovieAudioMixError> (*writeMovieAudioMix)(const MovieAudioMixSettings& settings);
    std::expected<std::unique_ptr<MoviePlayer>, MediaError> (*openMoviePlayer)(
        const QString& path, MoviePlayer::Callbacks callbacks);
    std::expected<MovieExportResult, MediaError> (*exportMovie)(const MovieExportSettings& settings,
                                                                const std::function<void(double)>& progress,
                                                                std::stop_token stop);
    std::expected<void, MediaError> (*imageToPlanar)(const QImage& image,
                                                     const PlanarPictures::Target& target);
    std::expected<QImage, MediaError> (*planarToImage)(const MoviePlanarFrame& frame);
    std::expected<MoviePictureBytes, MediaError> (*readPictureBytes)(const QString& path);
};

// The module's one exported symbol.
#define ZR_MEDIA_BACKEND_SYMBOL "zrMediaBackend"
using MediaBackendEntry = const MediaBackend* (*)();

namespace MediaBackendModule {
// The loaded module, or its error (not installed, or not loadable) once and for all.
std::expected<const MediaBackend*, MediaError> backend();
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace MediaBackendModule
