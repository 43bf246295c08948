#pragma once

#include "Platform/Segmentation/ForegroundSegmenter.h"

#include <functional>

// A segmenter that answers from a script: by default every pixel inside `subject` is foreground.
class FakeForegroundSegmenter final : public ForegroundSegmenter {
public:
    using Result = std::expected<ForegroundMask, ForegroundSegmenterError>;
    using Handler = std::function<Result(const QImage&)>;

    explicit FakeForegroundSegmenter(Handler handler = {}) : m_handler(std::move(handler)) {}

    // A mask with the rectangle opaque, one instance (none for an empty rectangle).
    static Result rectangle(const QImage& image, const QRect& subject) {
        ForegroundMask mask;
        mask.mask = QImage(image.size(), QImage::Format_Grayscale8);
        mask.mask.fill(0);
        for (int y = subject.top(); y <= subject.bottom(); ++y)
            for (int x = subject.left(); x <= subject.right(); ++x)
                mask.mask.scanLine(y)[x] = 255;
        mask.instanceCount = subject.isEmpty() ? 0 : 1;
        mask.engine = QStringLiteral("fake");
        return mask;
    }

    Result foregroundMask(const QImage& image, const std::atomic_bool* cancel = nullptr) override {
        if (cancel && cancel->load())
            return std::unexpected(ForegroundSegmenterError{ForegroundSegmenterError::Code::cancelled, {}});
        return m_handler(image);
    }

private:
    Handler m_handler;
};
