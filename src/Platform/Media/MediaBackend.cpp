#include "MediaBackend.h"

#include "Platform/Foundation/ModuleLoader.h"

namespace {

// Answers every call when the module is missing.
class MissingFrameReader final : public MediaFrameReader {
public:
    explicit MissingFrameReader(MediaError error) : m_error(std::move(error)) {}
    // The inherited `framesAt` calls this once per time, so a request for three times yields three
    // copies of the same error, unless a stop is requested meanwhile.
    std::expected<QImage, MediaError> frameAt(const QString&, double, const QSize&) override {
        return std::unexpected(m_error);
    }

private:
    MediaError m_error;
};

} // namespace

namespace MediaBackendModule {

std::expected<const MediaBackend*, MediaError> backend() {
    const auto backend = module().offer<const MediaBackend>();
    if (!backend)
        return std::unexpected(MediaError{backend.error()});
    return *backend;
}

// Does not go through `backend()`, which requests the table.
bool isLoaded() {
    return module().isLoaded();
}

} // namespace MediaBackendModule

// A reference has no room for an error, so a failed load shows up only when a frame is asked for.
MediaFrameReader& MediaFrameReader::shared() {
    const auto backend = MediaBackendModule::backend();
    if (backend)
        return (*backend)->frameReader();
    // Built on the first failing call and kept until the program ends, so the returned reference
    // stays valid; later failing calls get this same reader with the first error.
    static MissingFrameReader missing(backend.error());
    return missing;
}

std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> GIFFrameEncoder::create(const QSize& size) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    // The null palette selects a palette per frame.
    return (*backend)->createGIFEncoder(size, nullptr);
}

// The palette has to be complete by now: one from `GIFPaletteBuilder` exists only after its
// `finish`, hence the two passes over the frames.
std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError>
GIFFrameEncoder::createWithPalette(const QSize& size, const GIFPalette& palette) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->createGIFEncoder(size, &palette);
}

std::expected<std::unique_ptr<GIFPaletteBuilder>, MediaError> GIFPaletteBuilder::create(const QSize& size) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->createGIFPaletteBuilder(size);
}

std::expected<std::unique_ptr<MovieSampleReader>, MediaError> MovieSampleReader::open(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->openMovie(path);
}

std::optional<MediaProperties> MediaProperties::read(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    // The load error is dropped here: callers cannot tell a missing module from a file that does
    // not open as a movie.
    if (!backend)
        return std::nullopt;
    return (*backend)->readProperties(path);
}

std::expected<std::unique_ptr<MovieWriter>, MediaError>
MovieWriter::create(const MovieWriterSettings& settings) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->createMovieWriter(settings);
}

std::expected<MovieStreamFacts, MediaError> MovieStreamFacts::read(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->readMovieStreamFacts(path);
}

std::expected<MoviePictureBytes, MediaError> MoviePictureBytes::read(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->readPictureBytes(path);
}

std::expected<MovieTrackList, MediaError> MovieTrackList::read(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->readMovieTracks(path);
}

std::expected<void, MovieAudioMixError> MovieAudioMix::write(const MovieAudioMixSettings& settings) {
    const auto backend = MediaBackendModule::backend();
    // The mix has its own error type, which names a stage. A load failure is filed under
    // `readerStart` and keeps the message but not the code.
    if (!backend)
        return std::unexpected(
            MovieAudioMixError{MovieAudioMixError::Stage::readerStart, backend.error().message});
    return (*backend)->writeMovieAudioMix(settings);
}

std::expected<std::unique_ptr<MoviePlayer>, MediaError> MoviePlayer::open(const QString& path,
                                                                          Callbacks callbacks) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    // The callbacks are moved on only once the table is there; after a load failure they are
    // destroyed uncalled.
    return (*backend)->openMoviePlayer(path, std::move(callbacks));
}

std::expected<MovieExportResult, MediaError> MovieExport::run(const MovieExportSettings& settings,
                                                              const std::function<void(double)>& progress,
                                                              std::stop_token stop) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    // `stop` is not looked at here, so a stop requested beforehand is left to the module's
    // function.
    return (*backend)->exportMovie(settings, progress, std::move(stop));
}

// Works on pictures in memory, yet still needs the module, so it can fail before the image is
// touched.
std::expected<void, MediaError> PlanarPictures::fromImage(const QImage& image, const Target& target) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->imageToPlanar(image, target);
}

std::expected<QImage, MediaError> PlanarPictures::toImage(const MoviePlanarFrame& frame) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->planarToImage(frame);
}
