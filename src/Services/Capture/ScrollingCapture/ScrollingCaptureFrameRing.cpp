/*
 * Keeps recent capture frames in a bounded, oldest-first vector and answers which of them is worth
 * committing next. Frames enter through append; lookups walk from the newest end back and return
 * copies, and the committed mark is kept apart from the frames, so eviction does not touch it. The
 * pixel comparison serves the settled-frame lookup, while the thumbnail check at the end is a
 * separate, tolerant stillness test with its own state.
 */
#include "ScrollingCaptureFrameRing.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

// The returned reference points into the vector, so it holds only until the next append or reset.
const ScrollingCaptureFrame& ScrollingCaptureFrameRing::append(ScrollingCaptureFrame frame) {
    m_frames.push_back(std::move(frame));
    if (int(m_frames.size()) > m_capacity)
        m_frames.erase(m_frames.begin(), m_frames.begin() + (int(m_frames.size()) - m_capacity));
    return m_frames.back();
}

std::optional<ScrollingCaptureFrame> ScrollingCaptureFrameRing::latest() const {
    if (m_frames.empty())
        return std::nullopt;
    return m_frames.back();
}

std::optional<ScrollingCaptureFrame>
ScrollingCaptureFrameRing::latestFrame(std::optional<qint64> after) const {
    if (!after)
        return latest();
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        if (it->sequenceNumber > *after)
            return *it;
    return std::nullopt;
}

// With frames 5, 6 and 8 held and `after` at 5, 8 is passed over because 7 is not there to compare
// it with; 6 is then checked against 5, which may serve as the earlier half though it is not
// itself newer than `after`.
std::optional<ScrollingCaptureFrame>
ScrollingCaptureFrameRing::latestSettledFrame(std::optional<qint64> after, double notBefore) const {
    for (size_t i = m_frames.size(); i-- > 1;) {
        const ScrollingCaptureFrame& frame = m_frames[i];
        if (after && frame.sequenceNumber <= *after)
            break;
        const ScrollingCaptureFrame& before = m_frames[i - 1];
        if (before.sequenceNumber == frame.sequenceNumber - 1 && before.capturedAt >= notBefore &&
            scrollingCaptureSamePixels(before.image, frame.image))
            return frame;
    }
    return std::nullopt;
}

bool scrollingCaptureSamePixels(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull() || a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.constBits() == b.constBits())
        return true;
    // Only the bytes that hold pixels are compared, as scan lines are padded to four bytes: 3
    // pixels of 24 bits give 9 bytes of a 12-byte line.
    const size_t rowBytes = (size_t(a.width()) * size_t(a.depth()) + 7) / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// The mark only moves forward: after 7, a late 5 leaves it at 7.
void ScrollingCaptureFrameRing::markCommitted(std::optional<qint64> sequenceNumber) {
    if (!sequenceNumber)
        return;
    m_lastCommitted = m_lastCommitted ? std::max(*m_lastCommitted, *sequenceNumber) : *sequenceNumber;
}

void ScrollingCaptureFrameRing::reset() {
    m_frames.clear();
    m_lastCommitted.reset();
}

bool ScrollingCaptureFrameStability::observe(const QImage& image, double at) {
    constexpr int side = 64;
    QImage grey(side, side, QImage::Format_Grayscale8);
    if (grey.isNull() || image.isNull())
        return false;
    // A new QImage holds undefined bytes, which would show through wherever the drawn image is
    // transparent.
    grey.fill(0);
    {
        QPainter p(&grey);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, side, side), image);
    }
    std::vector<std::uint8_t> thumbnail(side * side);
    for (int y = 0; y < side; ++y)
        std::copy_n(grey.constScanLine(y), side, thumbnail.begin() + y * side);
    if (previousThumbnail) {
        const size_t n = std::min(previousThumbnail->size(), thumbnail.size());
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += std::abs(int((*previousThumbnail)[i]) - int(thumbnail[i]));
        // The threshold is a mean of half a grey level over 4096 pixels: eight pixels flipping
        // from black to white (0.498) still count as no change, nine (0.56) count as one.
        if (sum / double(side * side) > 0.5)
            lastChangeAt = at;
    } else {
        lastChangeAt = at;
    }
    previousThumbnail = std::move(thumbnail);
    // The first image sets lastChangeAt to its own time, so it gives 0 here and can't report
    // stillness.
    return at - lastChangeAt.value_or(at) >= 0.1;
}
