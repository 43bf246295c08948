#include "GIFImageSequence.h"

#include <QFile>
#include <QImageReader>

namespace {

// The logical screen of the file's header, read before Qt's plugin allocates anything for it:
// the plugin's size() is that of the first frame, but every frame comes composited at this size.
QSize logicalScreen(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto at = [&](int i) { return int(std::uint8_t(head.at(i))); };
    return QSize(at(6) | at(7) << 8, at(8) | at(9) << 8);
}

} // namespace

GIFImageSequence::GIFImageSequence(std::unique_ptr<QImageReader> reader) : m_reader(std::move(reader)) {}
GIFImageSequence::GIFImageSequence(GIFImageSequence&&) noexcept = default;
GIFImageSequence& GIFImageSequence::operator=(GIFImageSequence&&) noexcept = default;
GIFImageSequence::~GIFImageSequence() = default;

std::optional<GIFImageSequence> GIFImageSequence::open(const QString& path, OpenError* error) {
    const auto fail = [error](OpenError why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto reader = std::make_unique<QImageReader>(path, QByteArrayLiteral("gif"));
    reader->setDecideFormatFromContent(false);
    // One composited frame of the largest allowed canvas, and no more.
    reader->setAllocationLimit(int(qint64(maximumSide) * maximumSide * 4 / (1024 * 1024)));
    if (!reader->canRead())
        return fail(OpenError::unreadable);
    const QSize size = logicalScreen(path);
    if (size.isEmpty())
        return fail(OpenError::unreadable);
    if (size.width() > maximumSide || size.height() > maximumSide)
        return fail(OpenError::outOfLimits);
    const int count = reader->imageCount();
    if (count > maximumFrameCount)
        return fail(OpenError::outOfLimits);
    GIFImageSequence sequence(std::move(reader));
    sequence.m_size = size;
    sequence.m_frameCount = std::max(0, count);
    return sequence;
}

int GIFImageSequence::loopCount() const {
    return loopCountFromQt(m_reader->loopCount());
}

int GIFImageSequence::loopCountFromQt(int qtLoopCount) {
    return qtLoopCount > 0 ? qtLoopCount : 0;
}

std::optional<GIFImageSequence::Frame> GIFImageSequence::next() {
    if (m_ended || m_framesRead >= m_frameCount || !m_reader->canRead()) {
        m_ended = true;
        return std::nullopt;
    }
    Frame frame;
    frame.image = m_reader->read();
    // A frame larger than the screen it was announced on is as much outside input as the screen.
    if (frame.image.isNull() || frame.image.width() > maximumSide || frame.image.height() > maximumSide) {
        m_ended = true;
        return std::nullopt;
    }
    ++m_framesRead;
    // Qt gives a frame without a delay 0.1 s, as the file format's readers do.
    const int milliseconds = m_reader->nextImageDelay();
    frame.delaySeconds = milliseconds > 0 ? milliseconds / 1000.0 : 0.1;
    return frame;
}
