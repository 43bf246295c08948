#include "MediaBackend.h"

#include "Platform/Foundation/ModulePath.h"

#include <QFile>

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic_bool g_loaded{false};

std::expected<const MediaBackend*, MediaError> load() {
    const QByteArray path =
        QFile::encodeName(modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MEDIA_MODULE_BUILT),
                                     QStringLiteral(ZR_MEDIA_MODULE_INSTALLED)));
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(MediaError{
            QStringLiteral("Movie support could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()))});
    const auto entry = reinterpret_cast<MediaBackendEntry>(dlsym(handle, ZR_MEDIA_BACKEND_SYMBOL));
    const MediaBackend* backend = entry ? entry() : nullptr;
    if (!backend) {
        dlclose(handle);
        return std::unexpected(MediaError{
            QStringLiteral("Movie support is damaged: %1 has no entry").arg(QString::fromLocal8Bit(path))});
    }
    // Kept loaded for the life of the process: readers and encoders hold its code.
    g_loaded = true;
    return backend;
}

// Answers every call when the module is missing.
class MissingFrameReader final : public MediaFrameReader {
public:
    explicit MissingFrameReader(MediaError error) : m_error(std::move(error)) {}
    std::expected<QImage, MediaError> frameAt(const QString&, double, const QSize&) override {
        return std::unexpected(m_error);
    }

private:
    MediaError m_error;
};

} // namespace

namespace MediaBackendModule {

std::expected<const MediaBackend*, MediaError> backend() {
    static const std::expected<const MediaBackend*, MediaError> loaded = load();
    return loaded;
}

bool isLoaded() {
    return g_loaded;
}

} // namespace MediaBackendModule

MediaFrameReader& MediaFrameReader::shared() {
    const auto backend = MediaBackendModule::backend();
    if (backend)
        return (*backend)->frameReader();
    static MissingFrameReader missing(backend.error());
    return missing;
}

std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> GIFFrameEncoder::create(const QSize& size) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->createGIFEncoder(size);
}

std::expected<std::unique_ptr<MovieSampleReader>, MediaError> MovieSampleReader::open(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::unexpected(backend.error());
    return (*backend)->openMovie(path);
}

std::optional<MediaProperties> MediaProperties::read(const QString& path) {
    const auto backend = MediaBackendModule::backend();
    if (!backend)
        return std::nullopt;
    return (*backend)->readProperties(path);
}
