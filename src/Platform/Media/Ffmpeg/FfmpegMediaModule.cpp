/*
 * Gathers the FFmpeg implementations of the media services into one table of function pointers,
 * handed out by a single exported function. Factories that already have the signature the table
 * wants are entered directly. The others go through small adapters, which turn a pointer to the
 * concrete class into a pointer to its interface and pass errors on unchanged.
 */
#include "FfmpegGIFFrameEncoder.h"
#include "FfmpegMediaFrameReader.h"
#include "FfmpegMediaProperties.h"
#include "FfmpegMovieAudioMix.h"
#include "FfmpegMovieExport.h"
#include "FfmpegMoviePlayer.h"
#include "FfmpegMovieSampleReader.h"
#include "FfmpegMovieStreamFacts.h"
#include "FfmpegMovieWriter.h"
#include "FfmpegPictureBytes.h"
#include "FfmpegPlanarPictures.h"
#include "Platform/Media/MediaBackend.h"

namespace {

MediaFrameReader& frameReader() {
    // Built on the first call and shared by all callers, so its count of opened decoders runs over
    // the whole process.
    static FfmpegMediaFrameReader reader;
    return reader;
}

std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> createGIFEncoder(const QSize& size,
                                                                             const GIFPalette* palette) {
    // A null palette means none was given; otherwise the palette is copied, so the caller's
    // pointer is needed only during this call.
    auto encoder = FfmpegGIFFrameEncoder::create(size, palette ? std::optional(*palette) : std::nullopt);
    if (!encoder)
        return std::unexpected(encoder.error());
    return std::unique_ptr<GIFFrameEncoder>(std::move(*encoder));
}

std::expected<std::unique_ptr<GIFPaletteBuilder>, MediaError> createGIFPaletteBuilder(const QSize& size) {
    auto builder = FfmpegGIFPaletteBuilder::create(size);
    if (!builder)
        return std::unexpected(builder.error());
    return std::unique_ptr<GIFPaletteBuilder>(std::move(*builder));
}

std::expected<std::unique_ptr<MovieSampleReader>, MediaError> openMovie(const QString& path) {
    auto reader = FfmpegMovieSampleReader::openFile(path);
    if (!reader)
        return std::unexpected(reader.error());
    return std::unique_ptr<MovieSampleReader>(std::move(*reader));
}

std::expected<std::unique_ptr<MovieWriter>, MediaError>
createMovieWriter(const MovieWriterSettings& settings) {
    // Construction reports no error here, so this adapter's result always holds a writer.
    return std::make_unique<FfmpegMovieWriter>(settings);
}

} // namespace

// The C name and default visibility let the symbol be found by its plain name even in a library
// built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const MediaBackend* zrMediaBackend() {
    static const MediaBackend backend{
        .frameReader = &frameReader,
        .createGIFEncoder = &createGIFEncoder,
        .createGIFPaletteBuilder = &createGIFPaletteBuilder,
        .openMovie = &openMovie,
        .readProperties = &readFfmpegMediaProperties,
        .createMovieWriter = &createMovieWriter,
        .readMovieStreamFacts = &readFfmpegMovieStreamFacts,
        .readMovieTracks = &readFfmpegMovieTracks,
        .writeMovieAudioMix = &writeFfmpegMovieAudioMix,
        .openMoviePlayer = &openFfmpegMoviePlayer,
        .exportMovie = &exportFfmpegMovie,
        .imageToPlanar = &ffmpegImageToPlanar,
        .planarToImage = &ffmpegPlanarToImage,
        .readPictureBytes = &readFfmpegPictureBytes,
    };
    return &backend;
}
