// The GIF reader in front of Qt's plugin: whatever the bytes, it refuses the file or gives at most
// the frames it announced, none past the side limit, each with a delay, and counts the rest as
// undecodable; the loop count is never negative.
#include "FuzzCheck.h"

#include "Services/Media/GIF/GIFImageSequence.h"

#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryFile file;
    if (!file.open() || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) ||
        !file.flush())
        return 0;
    auto sequence = GIFImageSequence::open(file.fileName());
    if (!sequence)
        return 0;
    const QSize screen = sequence->size();
    FUZZ_CHECK(screen.width() >= 1 && screen.height() >= 1);
    FUZZ_CHECK(screen.width() <= GIFImageSequence::maximumSide &&
               screen.height() <= GIFImageSequence::maximumSide);
    FUZZ_CHECK(sequence->frameCount() >= 0 && sequence->frameCount() <= GIFImageSequence::maximumFrameCount);
    FUZZ_CHECK(sequence->loopCount() >= 0);
    int read = 0;
    while (auto frame = sequence->next()) {
        ++read;
        FUZZ_CHECK(!frame->image.isNull());
        FUZZ_CHECK(frame->image.width() <= GIFImageSequence::maximumSide &&
                   frame->image.height() <= GIFImageSequence::maximumSide);
        FUZZ_CHECK(frame->delaySeconds > 0);
    }
    FUZZ_CHECK(read <= sequence->frameCount());
    FUZZ_CHECK(sequence->undecodableFrames() == sequence->frameCount() - read);
    FUZZ_CHECK(!sequence->next());
    return 0;
}
