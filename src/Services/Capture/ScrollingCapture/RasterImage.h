#pragma once

#include "Platform/ImageFilters/ImageFilters.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A frame as RGBA bytes, 8 bits each, premultiplied, rows top to bottom, 4 × width bytes a row.
// The pixels are shared between copies (the bytes are never written after decoding).
struct RasterImage {
    int width = 0;
    int height = 0;
    std::int64_t bytesPerRow = 0;
    QImage image; // Format_RGBA8888_Premultiplied, owns the bytes

    const std::uint8_t* pixels() const { return image.constBits(); }

    // Frames without alpha (X11) come out with alpha 255. None for a null image. `target`: an
    // image of the same size held by nothing else, whose bytes the decoded frame may take over.
    static std::optional<RasterImage> fromImage(const QImage& image, QImage* target = nullptr);

    // Rows max(s, 0) up to min(s + n, height), copied.
    std::vector<std::uint8_t> rows(std::int64_t startRow, std::int64_t rowCount) const;
    std::optional<QImage> makeCroppedImage(int xStart, int xEnd, int startRow, int rowCount) const;
    // The frame in grey, its columns averaged down to at most `narrowWidth` (`wideNarrowWidth`
    // from `wideFrameColumns` on, columns of some 30 pixels: the transforms are most of an append
    // there), and from `tallFrameRows` rows on each pair of rows averaged (the peak's centre still
    // places a shift within a row): what the shift estimate correlates. Made once per frame and
    // shared by its copies.
    static constexpr int narrowWidth = 256;
    static constexpr int wideFrameColumns = 2000;
    static constexpr int wideNarrowWidth = 96;
    static constexpr int tallFrameRows = 1000;
    int narrowRowFactor() const;
    const QImage& narrowGrey() const;
    std::shared_ptr<QImage> narrowGreyCache = std::make_shared<QImage>();
    // The transform of a crop of the narrow grey copy, made once: a frame is correlated as the
    // moving image at one append and as the reference at the next. Null where the filters fail.
    std::shared_ptr<const ImageFilters::Spectrum> narrowGreySpectrum(int x, int y, int width,
                                                                     int height) const;
    struct SpectrumCache {
        struct Entry {
            int x, y, width, height;
            std::shared_ptr<const ImageFilters::Spectrum> spectrum;
        };
        std::mutex lock; // the samples of one frame are transformed side by side
        std::vector<Entry> entries;
    };
    std::shared_ptr<SpectrumCache> spectrumCache = std::make_shared<SpectrumCache>();

    double colorDifference(const RasterImage& other, std::int64_t lhsIndex, std::int64_t rhsIndex) const;
    double blockDifference(const RasterImage& other, int startRow, int otherStartRow, int rowCount,
                           int xStart, int xEnd, int columnStride, int rowStride,
                           int otherColumnOffset = 0) const;
    double rowDifference(const RasterImage& other, int row, int otherRow, int xStart, int xEnd,
                         int columnStride) const;

    // The difference of two pixels: what every comparison of frames adds up. Inline over raw
    // bytes, since the searches call it millions of times an append.
    static double pixelDifference(const std::uint8_t* a, const std::uint8_t* b) {
        const int dR = int(a[0]) - int(b[0]);
        const int dG = int(a[1]) - int(b[1]);
        const int dB = int(a[2]) - int(b[2]);
        return 0.58 * double(std::abs(299 * dR + 587 * dG + 114 * dB)) / 1000.0 +
               0.42 * double(std::abs(dR) + std::abs(dG) + std::abs(dB)) / 3.0;
    }
};
