#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// One numbered frame of the live stream: 1 for the first frame of a stream start.
struct ScrollingCaptureFrame {
    std::int64_t sequenceNumber = 0;
    QImage image;
    double capturedAt = 0; // seconds of the steady clock
    std::optional<double> motionScore;
};

// The newest frames of the stream, so a commit can take the newest one not yet committed. Main
// thread.
class ScrollingCaptureFrameRing {
public:
    explicit ScrollingCaptureFrameRing(int capacity) : m_capacity(capacity) {}

    const ScrollingCaptureFrame& append(ScrollingCaptureFrame frame);
    std::optional<ScrollingCaptureFrame> latest() const;
    std::optional<ScrollingCaptureFrame> latestFrame(std::optional<std::int64_t> after) const;
    void markCommitted(std::optional<std::int64_t> sequenceNumber);
    void reset();

    int capacity() const { return m_capacity; }
    const std::deque<ScrollingCaptureFrame>& frames() const { return m_frames; }
    std::optional<std::int64_t> lastCommittedSequenceNumber() const { return m_lastCommitted; }

private:
    int m_capacity;
    std::deque<ScrollingCaptureFrame> m_frames;
    std::optional<std::int64_t> m_lastCommitted;
};

// Tells whether the picture has stopped changing: a 64 × 64 grey thumbnail per frame, stable once
// nothing changed for 0.1 s.
struct ScrollingCaptureFrameStability {
    std::optional<std::array<std::uint8_t, 4096>> previousThumbnail;
    std::optional<double> lastChangeAt;

    bool observe(const QImage& image, double at);
};
