/*
 * Cuts the subject out of an image without a model. The image is shrunk to the GrabCut size and
 * shrunk again for a shortest-path search from the border; the distances found there become the
 * seeds of GrabCut, whose labels are scaled back up into the mask. Calls share no mutable state,
 * as their matrices are local. An image where nothing stands out gives an all-zero mask with no
 * instances, which is a success and not an error.
 */
#include "SaliencyGrabCutSegmenter.h"

#include "ForegroundMaskInstances.h"
#include "ImageMatConversion.h"

#include <opencv2/imgproc.hpp>

#include <queue>
#include <vector>

namespace {

constexpr int saliencySide = 256;     // geodesic saliency runs on an image this long at most
constexpr int grabCutSide = 480;      // and GrabCut on one this long
constexpr float stepTolerance = 1.5f; // Lab steps below this cost nothing: gradients, blurred texture
constexpr float minimumContrast = 10; // a saliency peak below this means nothing stands out
constexpr int grabCutIterations = 4;

bool cancelled(const std::atomic_bool* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Only ever shrinks. A 1920 × 1080 image with side 480 gets the scale 0.25 and becomes 480 × 270;
// the lower bound of 1 keeps a very thin image from rounding to no rows or columns.
cv::Mat scaledToSide(const cv::Mat& image, int side, int interpolation) {
    const int longest = std::max(image.cols, image.rows);
    if (longest <= side)
        return image.clone();
    const double scale = double(side) / longest;
    cv::Mat out;
    cv::resize(image, out,
               cv::Size(std::max(1, int(std::lround(image.cols * scale))),
                        std::max(1, int(std::lround(image.rows * scale)))),
               0, 0, interpolation);
    return out;
}

// Geodesic distance of every pixel from the image border, where a step costs its colour change
// beyond `stepTolerance`: the background, reachable from the border through small changes, stays
// near 0, and a subject behind a sharp outline gets the height of that outline.
cv::Mat geodesicSaliency(const cv::Mat& bgr) {
    cv::Mat smooth, lab;
    cv::GaussianBlur(bgr, smooth, cv::Size(3, 3), 0.8);
    // Lab conversion of floats expects 0…1 and gives L in 0…100, the units in which the step
    // tolerance and the minimum contrast are measured.
    smooth.convertTo(smooth, CV_32FC3, 1.0 / 255.0);
    cv::cvtColor(smooth, lab, cv::COLOR_BGR2Lab);
    const int w = lab.cols, h = lab.rows;
    std::vector<float> distance(size_t(w) * h, std::numeric_limits<float>::max());
    using Entry = std::pair<float, int>;
    // std::greater puts the nearest pixel on top, as Dijkstra's search needs.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                // Border pixels are all sources, so the search grows inwards from every side at
                // once.
                distance[size_t(y) * w + x] = 0;
                open.emplace(0.0f, y * w + x);
            }
    const int dx[4] = {1, -1, 0, 0};
    const int dy[4] = {0, 0, 1, -1};
    while (!open.empty()) {
        const auto [d, index] = open.top();
        open.pop();
        // A pixel is queued again whenever its distance drops; the older, longer entries are
        // skipped here.
        if (d > distance[size_t(index)])
            continue;
        const int x = index % w, y = index / w;
        const cv::Vec3f& here = lab.at<cv::Vec3f>(y, x);
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            const float step = float(cv::norm(lab.at<cv::Vec3f>(ny, nx) - here));
            // A colour change of 6 adds 4.5 and one of 1 adds nothing. The cost never goes below
            // 0, without which the search order would not hold.
            const float next = d + std::max(0.0f, step - stepTolerance);
            float& slot = distance[size_t(ny) * w + nx];
            if (next < slot) {
                slot = next;
                open.emplace(next, ny * w + nx);
            }
        }
    }
    cv::Mat out(h, w, CV_32F);
    std::memcpy(out.data, distance.data(), distance.size() * sizeof(float));
    return out;
}

} // namespace

std::expected<ForegroundMask, ForegroundSegmenterError>
SaliencyGrabCutSegmenter::foregroundMask(const QImage& image, const std::atomic_bool* cancel) {
    const auto stopped = [] {
        return std::unexpected(
            ForegroundSegmenterError{ForegroundSegmenterError::Code::cancelled, QStringLiteral("cancelled")});
    };
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::unexpected(
            ForegroundSegmenterError{ForegroundSegmenterError::Code::failed, QStringLiteral("empty image")});
    const cv::Mat full = ImageMatConversion::bgr(image);
    ForegroundMask result;
    result.engine = engineName;
    try {
        const cv::Mat work = scaledToSide(full, grabCutSide, cv::INTER_AREA);
        const cv::Mat small = scaledToSide(work, saliencySide, cv::INTER_AREA);
        cv::Mat saliency = geodesicSaliency(small);
        if (cancelled(cancel))
            return stopped();
        double peak = 0;
        cv::minMaxLoc(saliency, nullptr, &peak);
        // Leaving here also keeps a peak of 0 from the division below.
        if (peak < minimumContrast || work.cols < 8 || work.rows < 8) {
            result.mask = QImage(image.size(), QImage::Format_Grayscale8);
            result.mask.fill(0);
            return result;
        }
        cv::Mat saliency8;
        saliency.convertTo(saliency8, CV_8U, 255.0 / peak);
        cv::resize(saliency8, saliency8, work.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat seed;
        // Otsu's method picks the threshold itself and ignores the 0 passed in; only the returned
        // split is used further on.
        const double split = cv::threshold(saliency8, seed, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);

        // Seeds: the border band is background for certain; pixels well above the split are
        // probably the subject, the rest probably background.
        cv::Mat labels(work.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
        labels.setTo(cv::GC_PR_FGD, saliency8 > split);
        // 480 × 270 gives a band of 2 pixels. The band is written after the foreground seeds so
        // that it wins where they overlap.
        const int band = std::max(1, std::min(work.cols, work.rows) / 100);
        labels(cv::Rect(0, 0, work.cols, band)).setTo(cv::GC_BGD);
        labels(cv::Rect(0, work.rows - band, work.cols, band)).setTo(cv::GC_BGD);
        labels(cv::Rect(0, 0, band, work.rows)).setTo(cv::GC_BGD);
        labels(cv::Rect(work.cols - band, 0, band, work.rows)).setTo(cv::GC_BGD);
        // Without one foreground seed GrabCut has nothing to build the subject's colours from.
        if (cv::countNonZero(labels == cv::GC_PR_FGD) == 0) {
            result.mask = QImage(image.size(), QImage::Format_Grayscale8);
            result.mask.fill(0);
            return result;
        }
        cv::Mat background, foreground;
        // One iteration per call, so that a cancel is noticed between them. The first call builds
        // the colour models from the labels; the later ones go on with the same labels and models.
        for (int i = 0; i < grabCutIterations; ++i) {
            if (cancelled(cancel))
                return stopped();
            cv::grabCut(work, labels, cv::Rect(), background, foreground, 1,
                        i == 0 ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
        }
        // Comparisons give 0 or 255, so certain and probable foreground join into a finished mask.
        cv::Mat subject = (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
        // Back to full size with a soft edge, then hard again: smoother than nearest scaling.
        cv::Mat fullMask;
        if (subject.size() != full.size()) {
            cv::resize(subject, fullMask, full.size(), 0, 0, cv::INTER_LINEAR);
            cv::threshold(fullMask, fullMask, 127, 255, cv::THRESH_BINARY);
        } else {
            fullMask = subject;
        }
        result.instanceCount = ForegroundMaskInstances::count(fullMask);
        result.mask = ImageMatConversion::grayscale(fullMask);
    } catch (const cv::Exception& error) {
        return std::unexpected(ForegroundSegmenterError{ForegroundSegmenterError::Code::failed,
                                                        QString::fromStdString(error.what())});
    }
    return result;
}
