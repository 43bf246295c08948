#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QImageReader;

// A GIF file read one frame at a time through Qt's GIF plugin: each frame comes composited onto
// the ones before it (disposal applied), with its own delay. A file is outside input: sizes and
// frame counts past the limits are refused before anything is decoded.
class GIFImageSequence {
public:
    static constexpr int maximumSide = 16384;
    static constexpr int maximumFrameCount = 100000;

    struct Frame {
        QImage image;
        double delaySeconds = 0.1;
    };

    enum class OpenError { unreadable, outOfLimits };

    static std::optional<GIFImageSequence> open(const QString& path, OpenError* error = nullptr);
    GIFImageSequence(GIFImageSequence&&) noexcept;
    GIFImageSequence& operator=(GIFImageSequence&&) noexcept;
    ~GIFImageSequence();

    QSize size() const { return m_size; }
    int frameCount() const { return m_frameCount; } // as the file says; 0 when none is whole
    int loopCount() const;                          // 0 loops forever, as the file's loop block says

    // The next frame; none at the end or where the file breaks off.
    std::optional<Frame> next();
    // Frames the file announced but that could not be decoded, once `next` has given none.
    int undecodableFrames() const { return m_frameCount - m_framesRead; }

    // Qt answers -1 for "forever" and 0 for a file without a loop block; a GIF file writes 0
    // for "forever", and a missing block is taken as that too.
    static int loopCountFromQt(int qtLoopCount);

private:
    explicit GIFImageSequence(std::unique_ptr<QImageReader> reader);

    std::unique_ptr<QImageReader> m_reader;
    QSize m_size;
    int m_frameCount = 0;
    int m_framesRead = 0;
    bool m_ended = false;
};
