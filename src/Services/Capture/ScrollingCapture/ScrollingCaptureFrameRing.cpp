#include "ScrollingCaptureFrameRing.h"

#include <QPainter>
#include <cstdlib>

const ScrollingCaptureFrame& ScrollingCaptureFrameRing::append(ScrollingCaptureFrame frame) {
    m_frames.push_back(std::move(frame));
    while (int(m_frames.size()) > m_capacity && !m_frames.empty())
        m_frames.pop_front();
    return m_frames.back();
}

std::optional<ScrollingCaptureFrame> ScrollingCaptureFrameRing::latest() const {
    if (m_frames.empty())
        return std::nullopt;
    return m_frames.back();
}

std::optional<ScrollingCaptureFrame>
ScrollingCaptureFrameRing::latestFrame(std::optional<std::int64_t> after) const {
    if (!after)
        return latest();
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        if (it->sequenceNumber > *after)
            return *it;
    return std::nullopt;
}

void ScrollingCaptureFrameRing::markCommitted(std::optional<std::int64_t> sequenceNumber) {
    if (!sequenceNumber)
        return;
    m_lastCommitted = m_lastCommitted ? std::max(*m_lastCommitted, *sequenceNumber) : *sequenceNumber;
}

void ScrollingCaptureFrameRing::reset() {
    m_frames.clear();
    m_lastCommitted.reset();
}

bool ScrollingCaptureFrameStability::observe(const QImage& image, double at) {
    if (image.isNull())
        return false;
    QImage grey(64, 64, QImage::Format_Grayscale8);
    if (grey.isNull())
        return false;
    grey.fill(0);
    {
        QPainter p(&grey);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, 64, 64), image);
    }
    std::array<std::uint8_t, 4096> thumbnail{};
    for (int y = 0; y < 64; ++y) {
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + 64, thumbnail.begin() + y * 64);
    }
    if (previousThumbnail) {
        long sum = 0;
        for (int i = 0; i < 4096; ++i)
            sum += std::abs(int(thumbnail[i]) - int((*previousThumbnail)[i]));
        if (double(sum) / 4096.0 > 0.5)
            lastChangeAt = at;
    } else {
        lastChangeAt = at;
    }
    previousThumbnail = thumbnail;
    return at - lastChangeAt.value_or(at) >= 0.1;
}
