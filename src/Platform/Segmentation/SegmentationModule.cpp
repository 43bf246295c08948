#include "SegmentationModule.h"

#include "Platform/Foundation/ModuleLoader.h"

namespace {

// Not owned: whoever sets it keeps it alive while it is in use.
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

} // namespace

ForegroundSegmenter& ForegroundSegmenter::shared() {
    if (g_override)
        return *g_override;
    // Settled once, so a failed load is not tried again.
    static ForegroundSegmenter* const segmenter = [] {
        const auto loaded = module().offer<ForegroundSegmenter>();
        return loaded ? *loaded : new MissingSegmenter(loaded.error());
    }();
    return *segmenter;
}

void ForegroundSegmenter::setSharedOverride(ForegroundSegmenter* segmenter) {
    // Null brings the module's segmenter back.
    g_override = segmenter;
}

bool SegmentationModule::isLoaded() {
    return module().isLoaded();
}
