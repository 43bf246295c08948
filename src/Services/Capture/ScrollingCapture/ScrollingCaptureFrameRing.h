#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct ScrollingCaptureFrame {
    qint64 sequenceNumber = 0; // 1 for the first frame of a stream start
    QImage image;
    double capturedAt = 0; // steady-clock seconds of the grab
    std::optional<double> motionScore;
};

// The newest live frames of the region, so that a commit can take the newest one not committed
// yet. Main thread.
class ScrollingCaptureFrameRing {
public:
    explicit ScrollingCaptureFrameRing(int capacity) : m_capacity(capacity) {}

    const ScrollingCaptureFrame& append(ScrollingCaptureFrame frame);
    std::optional<ScrollingCaptureFrame> latest() const;
    std::optional<ScrollingCaptureFrame> latestFrame(std::optional<qint64> after) const;
    // The newest frame after `after` whose pixels repeat those of the frame published just
    // before it, that one grabbed at or after `notBefore` (steady-clock seconds): a picture that
    // held still for a frame interval, never one grabbed while the screen was being repainted.
    std::optional<ScrollingCaptureFrame> latestSettledFrame(std::optional<qint64> after,
                                                            double notBefore) const;
    void markCommitted(std::optional<qint64> sequenceNumber);
    void reset();

    int capacity() const { return m_capacity; }
    const std::vector<ScrollingCaptureFrame>& frames() const { return m_frames; }
    std::optional<qint64> lastCommittedSequenceNumber() const { return m_lastCommitted; }

private:
    int m_capacity;
    std::vector<ScrollingCaptureFrame> m_frames; // oldest first
    std::optional<qint64> m_lastCommitted;
};

// Pixel for pixel the same picture (an X grab's padding byte included).
bool scrollingCaptureSamePixels(const QImage& a, const QImage& b);

// Tells when the picture has stopped changing: 64 x 64 grey thumbnails compared frame to frame.
struct ScrollingCaptureFrameStability {
    std::optional<std::vector<std::uint8_t>> previousThumbnail;
    std::optional<double> lastChangeAt;

    // True once the picture has not changed for at least 0.1 s.
    bool observe(const QImage& image, double at);
};
