#include "SegmentationModule.h"

#include "Platform/Foundation/ModulePath.h"

#include <QFile>

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic_bool g_loaded{false};
ForegroundSegmenter* g_override = nullptr;

// Answers every request with why the module could not be loaded.
class MissingSegmenter final : public ForegroundSegmenter {
public:
    explicit MissingSegmenter(QString detail) : m_detail(std::move(detail)) {}
    std::expected<ForegroundMask, ForegroundSegmenterError> foregroundMask(const QImage&,
                                                                           const std::atomic_bool*) override {
        return std::unexpected(ForegroundSegmenterError{ForegroundSegmenterError::Code::failed, m_detail});
    }

private:
    QString m_detail;
};

ForegroundSegmenter* load() {
    const QByteArray path = QFile::encodeName(modulePath(QStringLiteral(ZR_BUILD_DIR),
                                                         QStringLiteral(ZR_SEGMENTATION_MODULE_BUILT),
                                                         QStringLiteral(ZR_SEGMENTATION_MODULE_INSTALLED)));
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return new MissingSegmenter(
            QStringLiteral("Cut-out support could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror())));
    const auto entry = reinterpret_cast<SegmentationModuleEntry>(dlsym(handle, ZR_SEGMENTATION_SYMBOL));
    ForegroundSegmenter* segmenter = entry ? entry() : nullptr;
    if (!segmenter) {
        dlclose(handle);
        return new MissingSegmenter(
            QStringLiteral("Cut-out support is damaged: %1 has no entry").arg(QString::fromLocal8Bit(path)));
    }
    // Kept loaded for the life of the process, like the segmenter it made.
    g_loaded = true;
    return segmenter;
}

} // namespace

ForegroundSegmenter& ForegroundSegmenter::shared() {
    if (g_override)
        return *g_override;
    static ForegroundSegmenter* const segmenter = load();
    return *segmenter;
}

void ForegroundSegmenter::setSharedOverride(ForegroundSegmenter* segmenter) {
    g_override = segmenter;
}

bool SegmentationModule::isLoaded() {
    return g_loaded;
}
