#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <expected>

// The subject mask of one image, at the image's own size.
struct ForegroundMask {
    QImage mask;           // Grayscale8: 0 background … 255 subject
    int instanceCount = 0; // separate subjects found; 0 when nothing stands out
    QString engine;        // which segmenter made it, for logs and benchmarks
};

struct ForegroundSegmenterError {
    enum class Code { failed, cancelled };
    Code code = Code::failed;
    QString detail;
    QString localizedDescription() const { return detail; }
};

// Finds the foreground subjects of an image. Synchronous, safe from several threads at once;
// `cancel`, when given, is read between the expensive steps.
class ForegroundSegmenter {
public:
    virtual ~ForegroundSegmenter() = default;
    virtual std::expected<ForegroundMask, ForegroundSegmenterError>
    foregroundMask(const QImage& image, const std::atomic_bool* cancel = nullptr) = 0;

    // The salient-object model when its file is installed, otherwise the GrabCut fallback; or
    // the override a test installed.
    static ForegroundSegmenter& shared();
    static void setSharedOverride(ForegroundSegmenter* segmenter);
};
