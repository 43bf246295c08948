/*
 * Exercises GIF resizing, metadata reading and size estimating by running them on files in a
 * temporary folder and reading the results back. Inputs come from two places: ffmpeg draws the
 * realistic animations, while small byte builders assemble GIFs whose canvas size, frame count,
 * delays or codes must be exact or broken. The fixture makes a fresh folder and a shared
 * four-frame source for each test, then wraps the synchronous resize so that its progress values
 * are collected. Results are decoded through GIFImageSequence, except where the encoded bytes
 * matter, which a small block walker inspects directly.
 */
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Services/Media/GIF/GIFImageSequence.h"

#include "support/FfmpegFixture.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QUrl url(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// A GIF made by the ffmpeg command line from a lavfi source; false when ffmpeg cannot.
bool makeGIF(const QString& path, const QString& source, const QStringList& options) {
    // The caller's options stand after the input and before the output path, so ffmpeg applies
    // them to the GIF being written and not to the lavfi source.
    return makeWithFfmpeg(QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", source} + options +
                              QStringList{path},
                          60000, QProcess::SeparateChannels)
        .ok;
}

struct ReadBack {
    QSize size;
    // Stays -1 when the file cannot be opened, which keeps a failed read distinct from the loop
    // count 0 that a readable file can report.
    int loopCount = -1;
    std::vector<double> delays;
    std::vector<QImage> frames;
};

// Decodes a whole file into memory. A file that does not open gives an empty result and no failure
// here, so callers notice it through their own checks on size, frames or delays. Delays and frames
// are filled in step and share their indexes.
ReadBack readBack(const QString& path) {
    ReadBack gif;
    auto sequence = GIFImageSequence::open(path);
    if (!sequence)
        return gif;
    gif.size = sequence->size();
    gif.loopCount = sequence->loopCount();
    // Ends at the first frame that next() does not deliver, so a file damaged midway yields just
    // the frames before that point.
    while (auto frame = sequence->next()) {
        gif.delays.push_back(frame->delaySeconds);
        gif.frames.push_back(frame->image);
    }
    return gif;
}

// A file that cannot be opened reads as empty bytes, the same as a file of no length.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the path held. The QFile closes as it leaves scope, so the bytes are flushed
// before the caller hands the path to other code.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Image descriptors of a written GIF that bring a colour table of their own.
int framesWithLocalTable(const QByteArray& b) {
    // Positions beyond the end read as 0x3B, the GIF trailer, so a truncated file ends the walk
    // and is never read out of bounds.
    const auto at = [&](qsizetype i) { return i < b.size() ? int(std::uint8_t(b.at(i))) : 0x3B; };
    // Skips the 13 bytes of signature and screen descriptor, then the global colour table if bit 7
    // of byte 10 announces one. The low three bits n give 2^(n+1) entries of 3 bytes: n = 0 means
    // 6 bytes, so the blocks start at 19.
    qsizetype i = 13 + ((at(10) & 0x80) ? 3 * (1 << ((at(10) & 7) + 1)) : 0);
    int local = 0;
    while (i < b.size() && at(i) != 0x3B) {
        if (at(i) == 0x2C) {
            const int flags = at(i + 9);
            local += (flags & 0x80) ? 1 : 0;
            // Steps over the 10 descriptor bytes, the local table if present and the one byte of
            // LZW minimum code size, which leaves i on the first data sub-block.
            i += 10 + ((flags & 0x80) ? 3 * (1 << ((flags & 7) + 1)) : 0) + 1;
        } else {
            // Other blocks are taken as extensions: an introducer and a label, with sub-blocks
            // behind them just as after an image.
            i += 2;
        }
        // Each sub-block starts with its length, and a length of 0 ends the chain. Skipping by
        // length is needed because the data may itself contain 0x2C or 0x3B, which would otherwise
        // pass for a block start.
        while (i < b.size() && at(i) != 0)
            i += 1 + at(i);
        ++i;
    }
    return local;
}

// One 1 × 1 frame with a graphic control block of `delay` centiseconds; `data` is its one
// sub-block of LZW codes.
QByteArray tinyFrame(int delay, const QByteArray& data = QByteArray("\x44\x01", 2)) {
    // The explicit lengths keep the zero bytes inside the literals, since a QByteArray built from
    // a bare pointer stops at the first one. The delay goes in low byte first, and data must stay
    // within 255 bytes because a single byte holds its length.
    return QByteArray("\x21\xF9\x04\x00", 4) + char(delay & 0xff) + char(delay >> 8) + QByteArray(2, '\0') +
           QByteArray(",\0\0\0\0\x01\0\x01\0\0\x02", 11) + char(data.size()) + data + '\0';
}

// Compares with a tolerance because the fractions are computed in floating point.
void expectProgress(const std::vector<double>& seen, const std::vector<double>& wanted) {
    // A fatal assertion leaves only this helper, not the calling test. It also keeps the loop from
    // indexing past the end of the shorter list.
    ASSERT_EQ(seen.size(), wanted.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], wanted[i], 1e-12) << i;
}

// Wraps ready-made frames in a header with a two-colour global table and the trailer. No loop
// block is written, and empty frames give a complete GIF without a picture.
QByteArray tinyGIF(int width, int height, const QByteArray& frames) {
    QByteArray gif("GIF89a");
    // Sizes are stored low byte first: 20000 is 0x4E20 and becomes 0x20, 0x4E.
    gif += char(width & 0xff);
    gif += char(width >> 8);
    gif += char(height & 0xff);
    gif += char(height >> 8);
    gif += QByteArray("\x80\0\0\xff\xff\xff\0\0\0", 9);
    return gif + frames + ';';
}

class GIFResizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 400 × 300, delays 0.1, 0.3, 0.5 and 0.5 s (the last one repeated by ffmpeg), three loops.
        source = dir.filePath(QStringLiteral("screen.gif"));
        // Frame N is shown at N²/10 s, so the four frames start at 0, 0.1, 0.4 and 0.9 s, and the
        // gaps are the uneven delays. Passthrough keeps ffmpeg from evening them out to a constant
        // rate.
        if (!makeGIF(source, QStringLiteral("testsrc=size=400x300:rate=10:duration=0.4"),
                     {"-vf", "setpts=N*N/10/TB", "-fps_mode", "passthrough", "-loop", "3"}))
            GTEST_SKIP_("ffmpeg cannot make the test GIF");
    }

    // Overwrites the result on each call, so one variable can serve several resizes. The callback
    // may capture the local vector by reference because the call is synchronous.
    std::vector<double> resize(const QString& from, QSizeF size, const QString& to,
                               std::expected<void, GIFResizeError>* result) {
        std::vector<double> progress;
        *result = GIFResizer::resizeSynchronously(url(from), size, url(to),
                                                  [&](double fraction) { progress.push_back(fraction); });
        return progress;
    }

    QTemporaryDir dir;
    QString source;
};

TEST_F(GIFResizerTest, KeepsFramesDelaysAndLoopCountWithOneColourTable) {
    if (!QFile::exists(source))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    const QString output = dir.filePath(QStringLiteral("square.gif"));
    // The output path is already taken, so success here also shows that an existing file is
    // replaced.
    ASSERT_TRUE(writeBytes(output, "an older file"));
    std::expected<void, GIFResizeError> result;
    const auto progress = resize(source, QSizeF(300, 300), output, &result);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();

    const ReadBack before = readBack(source), after = readBack(output);
    EXPECT_EQ(after.size, QSize(300, 300));
    EXPECT_EQ(after.loopCount, 3);
    EXPECT_EQ(after.delays, (std::vector<double>{0.1, 0.3, 0.5, 0.5}));
    EXPECT_EQ(after.delays, before.delays);
    // Frames share the first 0.95 of the progress equally, 0.95 / 4 = 0.2375 each, and the last
    // report brings it to 1.
    expectProgress(progress, {0.2375, 0.475, 0.7125, 0.95, 1.0});

    const QByteArray written = bytesOf(output);
    EXPECT_TRUE(std::uint8_t(written.at(10)) & 0x80) << "a global colour table";
    EXPECT_EQ(framesWithLocalTable(written), 0);

    // 400 × 300 fits 300 × 225, 37.5 px from the top: black bars above and below, none beside.
    const QImage frame = after.frames.front().convertToFormat(QImage::Format_RGB32);
    // The picture covers rows 37.5 to 262.5, so 36 and 263 are the nearest rows that lie wholly in
    // the bars.
    for (int y : {0, 36, 263, 299})
        EXPECT_EQ(qGray(frame.pixel(150, y)), 0) << "row " << y;
    // Adds up three columns so that a dark spot of the test pattern in one of them does not fail
    // the row. Columns 5 and 294 lie near the sides, where side bars would show.
    for (int y : {40, 150, 259})
        EXPECT_GT(qGray(frame.pixel(150, y)) + qGray(frame.pixel(5, y)) + qGray(frame.pixel(294, y)), 30)
            << "row " << y;
    // The two files are the source and the output. Hidden entries are included so that a temporary
    // file with a leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(GIFResizerTest, CanvasSizeFolderAndTransparency) {
    if (!QFile::exists(source))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    // Left half opaque blue, right half clear.
    const QString clear = dir.filePath(QStringLiteral("clear.gif"));
    ASSERT_TRUE(
        makeGIF(clear,
                QStringLiteral("color=c=blue:size=40x30:rate=10:duration=0.2,format=rgba,"
                               "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,20),255,0)'"),
                {"-filter_complex", "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse"}));
    // Makes sure the input really is clear at this pixel; otherwise the black expected there later
    // would prove nothing about transparency.
    ASSERT_EQ(qAlpha(readBack(clear).frames.front().pixel(30, 10)), 0);

    const QString output = dir.filePath(QStringLiteral("new/folders/small.gif"));
    std::expected<void, GIFResizeError> result;
    // The target folders do not exist yet, so the resize has to create them. Fractional sizes are
    // cut, not rounded: 299.9 × 200.7 becomes 299 × 200.
    resize(source, QSizeF(299.9, 200.7), output, &result);
    ASSERT_TRUE(result);
    EXPECT_EQ(readBack(output).size, QSize(299, 200));

    const QString opaque = dir.filePath(QStringLiteral("opaque.gif"));
    // Keeping the size at 40 × 30 means the same coordinates can be checked before and after: x =
    // 30 was clear and turns black, x = 5 stays blue.
    resize(clear, QSizeF(40, 30), opaque, &result);
    ASSERT_TRUE(result);
    const QImage frame = readBack(opaque).frames.front();
    EXPECT_EQ(frame.pixel(30, 10), qRgb(0, 0, 0));
    EXPECT_GT(qBlue(frame.pixel(5, 10)), 200);
}

TEST_F(GIFResizerTest, FailuresLeaveTheOutputAlone) {
    const QString output = dir.filePath(QStringLiteral("kept.gif"));
    ASSERT_TRUE(writeBytes(output, "the user's file"));
    const QString text = dir.filePath(QStringLiteral("notes.gif"));
    ASSERT_TRUE(writeBytes(text, "not a picture"));
    const QString wide = dir.filePath(QStringLiteral("wide.gif"));
    // The frame itself is well formed; it is the 20000-pixel canvas width that gets this file
    // refused.
    ASSERT_TRUE(writeBytes(wide, tinyGIF(20000, 1, tinyFrame(10))));
    const QString empty = dir.filePath(QStringLiteral("empty.gif"));
    ASSERT_TRUE(writeBytes(empty, tinyGIF(1, 1, {})));

    using Kind = GIFResizeError::Kind;
    const struct {
        QString source;
        QSizeF size;
        Kind kind;
    } cases[] = {
        {text, {10, 10}, Kind::cannotReadSource},
        {dir.filePath(QStringLiteral("missing.gif")), {10, 10}, Kind::cannotReadSource},
        {wide, {10, 10}, Kind::cannotReadSource},
        {empty, {10, 10}, Kind::noFrames},
        {source, {0.5, 10}, Kind::cannotCreateDestination},
    };
    // All cases aim at the same existing output, and its bytes are compared after each one, so a
    // failure that touched the file is tied to its case.
    for (const auto& c : cases) {
        if (!QFile::exists(c.source) && c.kind != Kind::cannotReadSource)
            continue;
        std::expected<void, GIFResizeError> result;
        resize(c.source, c.size, output, &result);
        ASSERT_FALSE(result) << c.source.toStdString();
        EXPECT_EQ(result.error().kind, c.kind) << c.source.toStdString();
        EXPECT_EQ(bytesOf(output), QByteArray("the user's file"));
    }
    EXPECT_FALSE(GIFResizer::metadata(url(text)));
    EXPECT_FALSE(GIFResizer::metadata(url(wide)));
    EXPECT_EQ((GIFResizeError{Kind::cannotReadSource, {}}.localizedDescription()),
              QStringLiteral("Cannot read GIF file"));
    // The wildcard matches names that begin with a dot and end in "partial", which are listed only
    // with the Hidden filter.
    const auto leftovers =
        QDir(dir.path()).entryList({QStringLiteral(".*partial")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
}

TEST_F(GIFResizerTest, TooManyFramesAreRefusedBeforeDecoding) {
    QByteArray frames;
    const QByteArray one = tinyFrame(1);
    frames.reserve(one.size() * (GIFImageSequence::maximumFrameCount + 1));
    // The <= is deliberate: it writes one frame more than the maximum, the smallest count that
    // must be refused.
    for (int i = 0; i <= GIFImageSequence::maximumFrameCount; ++i)
        frames += one;
    const QString many = dir.filePath(QStringLiteral("many.gif"));
    ASSERT_TRUE(writeBytes(many, tinyGIF(1, 1, frames)));
    // Starts with a different error, so the check passes only if open() itself sets outOfLimits.
    GIFImageSequence::OpenError error = GIFImageSequence::OpenError::unreadable;
    EXPECT_FALSE(GIFImageSequence::open(many, &error));
    EXPECT_EQ(error, GIFImageSequence::OpenError::outOfLimits);
}

TEST_F(GIFResizerTest, BrokenFilesEndWhereTheyBreakAndTheRestIsCounted) {
    if (!QFile::exists(source))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    const QByteArray whole = bytesOf(source);
    const QString cut = dir.filePath(QStringLiteral("cut.gif"));
    ASSERT_TRUE(writeBytes(cut, whole.left(whole.size() / 2)));
    // The second of three frames holds codes that are no LZW stream.
    const QString garbled = dir.filePath(QStringLiteral("garbled.gif"));
    ASSERT_TRUE(
        writeBytes(garbled, tinyGIF(1, 1, tinyFrame(10) + tinyFrame(20, "\xff\xff") + tinyFrame(30))));

    // Created ahead of the resizes so that their warnings are recorded.
    RecordingLogger logger;
    std::expected<void, GIFResizeError> result;
    const QString fromCut = dir.filePath(QStringLiteral("from-cut.gif"));
    resize(cut, QSizeF(200, 150), fromCut, &result);
    ASSERT_TRUE(result);
    const ReadBack kept = readBack(fromCut);
    EXPECT_GE(kept.frames.size(), 1u);
    EXPECT_LT(kept.frames.size(), 4u);
    const std::vector<double> all = readBack(source).delays;
    // The kept delays must be the leading ones of the source, which shows that the cut loses
    // frames from the end and leaves the timing of the others unchanged.
    EXPECT_EQ(kept.delays, std::vector<double>(all.begin(), all.begin() + qsizetype(kept.delays.size())));

    const QString fromGarbled = dir.filePath(QStringLiteral("from-garbled.gif"));
    resize(garbled, QSizeF(2, 2), fromGarbled, &result);
    ASSERT_TRUE(result);
    // Only the first frame survives. The third is sound but lies behind the broken one, so it is
    // dropped as well.
    EXPECT_EQ(readBack(fromGarbled).delays, std::vector<double>{0.1});
    const auto warnings = logger.entries(QStringLiteral("GIF frames could not be decoded"));
    ASSERT_FALSE(warnings.empty());
    // Counts the broken frame and the one after it. The last entry is taken because the cut file,
    // resized earlier, may have logged a warning too.
    EXPECT_EQ(warnings.back().context->value(QStringLiteral("frames")), QStringLiteral("2"));
}

TEST_F(GIFResizerTest, OneFrameWithoutLoopBlockOrDelay) {
    // One frame whose delay is 0 and a file without a loop block.
    const QString still = dir.filePath(QStringLiteral("still.gif"));
    ASSERT_TRUE(writeBytes(still, tinyGIF(1, 1, tinyFrame(0))));
    const QString output = dir.filePath(QStringLiteral("still-2.gif"));
    std::expected<void, GIFResizeError> result;
    const auto progress = resize(still, QSizeF(4, 4), output, &result);
    ASSERT_TRUE(result);
    // With a single frame, the whole 0.95 share arrives in one report.
    expectProgress(progress, {0.95, 1.0});
    const ReadBack gif = readBack(output);
    // A delay of 0 in the file comes back as 0.1 s.
    EXPECT_EQ(gif.delays, std::vector<double>{0.1});
    EXPECT_EQ(gif.loopCount, 0);

    // Both -1 and 0 from Qt map to 0, while positive counts pass through unchanged.
    for (const auto& [qt, ours] : {std::pair{-1, 0}, {0, 0}, {1, 1}, {3, 3}})
        EXPECT_EQ(GIFImageSequence::loopCountFromQt(qt), ours) << qt;
}

TEST_F(GIFResizerTest, MetadataSumsTheDelays) {
    const QString timed = dir.filePath(QStringLiteral("timed.gif"));
    if (!makeGIF(timed, QStringLiteral("testsrc=size=64x48:rate=20:duration=0.15"),
                 {"-final_delay", "100", "-loop", "0"}))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    const auto facts = GIFResizer::metadata(url(timed));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->frameCount, 3);
    EXPECT_EQ(facts->size(), QSizeF(64, 48));
    // Three frames at 20 per second: two delays of 0.05 s plus the final one of 100 centiseconds
    // make 1.1 s.
    EXPECT_NEAR(facts->duration, 1.1, 1e-9);
}

TEST_F(GIFResizerTest, TheTaskWorksOffTheCallersThreadAndReportsOnIt) {
    if (!QFile::exists(source))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    std::vector<double> progress;
    bool everyReportOnMain = true;
    // waitFor runs an event loop until the task completes, which lets reports reach this thread
    // while the test waits.
    const auto result = QCoro::waitFor(GIFResizer::resize(
        url(source), QSizeF(100, 75), url(dir.filePath(QStringLiteral("task.gif"))), [&](double fraction) {
            // Once false, the flag stays false, so a single report from another thread is enough
            // to fail the test.
            everyReportOnMain = everyReportOnMain && QThread::currentThread() == qApp->thread();
            progress.push_back(fraction);
        }));
    ASSERT_TRUE(result);
    // Delivers reports that are still queued when the task finishes, before they are counted. Five
    // are expected: one for each of the four frames and the closing 1.0.
    QCoreApplication::processEvents();
    EXPECT_TRUE(everyReportOnMain);
    EXPECT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(GIFResizerTest, TheSizeEstimateFollowsWhatTheResizeWrites) {
    // 60 frames of moving content that ffmpeg stores as changed rectangles; the resize writes each
    // frame whole, so half the sides keeps far more than a quarter of the bytes.
    const QString moving = dir.filePath(QStringLiteral("moving.gif"));
    if (!makeGIF(moving, QStringLiteral("testsrc2=size=320x240:rate=15:duration=4"), {}))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    const qint64 original = QFileInfo(moving).size();
    // Covers half size, 0.8 of each side, a square that changes the proportions, and the unchanged
    // size. The estimate must come within 10 % of the bytes written for each.
    for (const QSizeF size : {QSizeF(160, 120), QSizeF(256, 192), QSizeF(240, 240), QSizeF(320, 240)}) {
        const QString output = dir.filePath(QStringLiteral("estimated.gif"));
        std::expected<void, GIFResizeError> result;
        resize(moving, size, output, &result);
        ASSERT_TRUE(result);
        const qint64 written = QFileInfo(output).size();
        const auto estimate = GIFResizer::estimateSize(url(moving), size);
        ASSERT_TRUE(estimate);
        EXPECT_NEAR(double(*estimate), double(written), 0.1 * double(written))
            << size.width() << "x" << size.height() << " from " << original;
    }
    // The old rule, the source's bytes by the area kept, is far off.
    const auto half = GIFResizer::estimateSize(url(moving), QSizeF(160, 120));
    ASSERT_TRUE(half);
    // Half of each side keeps a quarter of the area. For a source of 1000 bytes that rule would
    // give 250, and the estimate must exceed 375.
    EXPECT_GT(double(*half), 1.5 * double(original) / 4);

    // One sample serves every size: the same figures without decoding the file again.
    const auto taken = GIFResizer::sample(url(moving));
    ASSERT_TRUE(taken);
    // The sample holds a fixed number of frames, while frameCount still gives the 60 of the whole
    // file.
    EXPECT_EQ(taken->frames.size(), size_t(GIFResizer::estimateSamples));
    EXPECT_EQ(taken->frameCount, 60);
    EXPECT_EQ(GIFResizer::estimateSize(*taken, QSizeF(160, 120)), half);
    // The callback is asked whether to go on; answering false makes sample() return nothing.
    EXPECT_FALSE(GIFResizer::sample(url(moving), [] { return false; })) << "a sample no longer wanted ends";
    EXPECT_FALSE(GIFResizer::estimateSize(url(dir.filePath(QStringLiteral("missing.gif"))), QSizeF(10, 10)));
    // A size with no width has no estimate, even though the file itself is readable.
    EXPECT_FALSE(GIFResizer::estimateSize(url(moving), QSizeF(0, 10)));
}

} // namespace
