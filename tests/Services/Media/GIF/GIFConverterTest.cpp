/*
 * Converts fake and ffmpeg-made movies to GIF and checks the bytes on disk, the names left in the
 * folder, the progress reports and the log. A fake reader goes through run(), which hands it to
 * GIFConverter by way of its dependencies and waits for the coroutine. readBack() then parses the
 * result block by block, without the production code, so a mistake in the writer cannot hide
 * itself. The writer tests work one level lower, on a hand-built two-pixel GIF that single tests
 * cut, strip or enlarge. The failure tests share one pattern: provoke the error, compare it, then
 * look for leftover files.
 */
#include "Services/Media/GIF/GIFConverter.h"
#include "Services/Media/GIF/StreamingGIFWriter.h"

#include "support/FakeMovieSampleReader.h"
#include "support/FfmpegFixture.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// The blocks of a written GIF, walked by their layout.
struct WrittenGIF {
    QSize screen;
    // Empty when the file has no NETSCAPE2.0 block, which differs from a stored count of 0.
    std::optional<int> loopCount;
    std::vector<int> delays;
    // Starts true and is and-ed with each frame's flag, so a GIF without frames leaves it true;
    // the tests check the number of frames separately.
    bool everyFrameHasLocalTable = true;
    bool endsWithTrailer = false;
};

// Walks the file with one index that always rests on the first byte of a block. Problems are
// reported as EXPECT failures, since a function that returns a value cannot use ASSERT.
WrittenGIF readBack(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    // Goes through uint8_t because char may be signed: 0xF9 would otherwise read as -7 and match
    // no block label.
    const auto at = [&](qsizetype i) { return int(std::uint8_t(b.at(i))); };
    WrittenGIF gif;
    EXPECT_TRUE(b.startsWith("GIF89a"));
    // GIF numbers are little-endian: a width of 320 is stored as 40 01, and 0x40 | 0x01 << 8 gives
    // 320 again.
    gif.screen = QSize(at(6) | at(7) << 8, at(8) | at(9) << 8);
    EXPECT_EQ(at(10), 0); // no global table
    // The signature takes 6 bytes and the screen descriptor 7. With no global table the first
    // block follows directly, at 13.
    qsizetype i = 13;
    while (i < b.size() && at(i) != 0x3B) {
        if (at(i) == 0x21) {
            const int label = at(i + 1);
            // The name starts after introducer, label and length byte (i + 3) and ends at i + 13.
            // Then come a sub-block length and an id byte, so the loop count is at i + 16 and i +
            // 17.
            if (label == 0xFF && b.mid(i + 3, 11) == "NETSCAPE2.0")
                gif.loopCount = at(i + 16) | at(i + 17) << 8;
            // A graphic control block is 21 F9 04, one flags byte, then the delay in hundredths of
            // a second at i + 4 and i + 5.
            if (label == 0xF9)
                gif.delays.push_back(at(i + 4) | at(i + 5) << 8);
            // Past introducer and label, every extension is a chain of sub-blocks, each led by its
            // length and closed by a zero length. This skips the contents whatever the label was.
            i += 2;
            while (at(i) != 0)
                i += 1 + at(i);
            ++i;
        } else if (at(i) == 0x2C) {
            // The flags follow the 0x2C byte and four 16-bit numbers for position and size, hence
            // offset 9.
            const int flags = at(i + 9);
            gif.everyFrameHasLocalTable = gif.everyFrameHasLocalTable && (flags & 0x80);
            // Skips the 10-byte descriptor, the local table if bit 0x80 is set, and the code size
            // byte. The low three bits N give 2^(N+1) colours of 3 bytes: N = 7 means 256 colours,
            // 768 bytes.
            i += 10 + ((flags & 0x80) ? 3 * (1 << ((flags & 7) + 1)) : 0) + 1;
            while (at(i) != 0)
                i += 1 + at(i);
            ++i;
        } else {
            // An unknown block has no known length, so the walk cannot continue; endsWithTrailer
            // then stays false unless this was the last byte.
            ADD_FAILURE() << "unexpected block " << at(i) << " at " << i;
            break;
        }
    }
    // The trailer has to be the very last byte: bytes after it, or a walk that ran to the end
    // without finding it, both give false.
    gif.endsWithTrailer = i == b.size() - 1;
    return gif;
}

struct Conversion {
    std::expected<QString, GIFConversionError> result;
    std::vector<double> progress;
};

// Converts and blocks until the result is there. A null reader leaves openReader at its default,
// so the movie path is then opened as a real file.
Conversion run(const QString& movie, std::unique_ptr<MovieSampleReader> reader,
               GIFConverter::Options options = {}, std::shared_ptr<GIFConverter::Cancellation> cancel = {}) {
    // A unique_ptr capture would make the lambda move-only; the shared holder keeps it copyable.
    // The reader is moved out on the first call, so one run can open it only once.
    auto shared = std::make_shared<std::unique_ptr<MovieSampleReader>>(std::move(reader));
    GIFConverter::Dependencies deps;
    if (*shared)
        deps.openReader =
            [shared](const QString&) -> std::expected<std::unique_ptr<MovieSampleReader>, MediaError> {
            return std::move(*shared);
        };
    // Shared with the callback, because reports are still queued when convert() has returned. The
    // copy into the result must therefore wait until the events are processed.
    auto progress = std::make_shared<std::vector<double>>();
    Conversion c{QCoro::waitFor(GIFConverter::convert(
                     movie, options, [progress](double f) { progress->push_back(f); }, cancel, deps)),
                 {}};
    QCoreApplication::processEvents(); // delivers the queued progress reports
    c.progress = *progress;
    return c;
}

// The sample times are spread evenly, so sample i of a 30 fps movie is shown at i / 30 s.
std::unique_ptr<FakeMovieSampleReader> fakeMovie(double seconds, int fps, QSize size = {320, 180}) {
    return std::make_unique<FakeMovieSampleReader>(MovieTrackInfo{seconds, true, size},
                                                   FakeMovieSampleReader::evenly(seconds, fps));
}

// Builds a 2x1 GIF whose only colour table is the global one, the form extractFrame() has to turn
// into a self-contained frame. With terminated = false the zero byte that closes the image data is
// left out.
QByteArray gifWithGlobalTable(bool terminated = true) {
    QByteArray g("GIF89a");
    g.append("\x02\x00\x01\x00", 4);
    g.append("\x80\x00\x00", 3);             // global table, N = 0: 2 entries
    g.append("\xff\x00\x00\x00\x00\xff", 6); // red, blue
    g.append("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    g.append("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x40", 10); // interlaced, no local table
    g.append("\x02\x02\x44\x01", 4);                          // code size 2, one sub-block
    if (terminated)
        g.append('\0');
    g.append(';');
    return g;
}

} // namespace

TEST(StreamingGIFWriterTest, ExtractsTheFrameOfAOneFrameGIF) {
    const auto frame = StreamingGIFWriter::extractFrame(gifWithGlobalTable());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 2);
    EXPECT_EQ(frame->height, 1);
    EXPECT_TRUE(frame->isInterlaced);
    // The exponent is the N of the table size: 2^(0+1) = 2 colours, which are the 6 bytes expected
    // next.
    EXPECT_EQ(frame->colorTableSizeExponent, 0);
    EXPECT_EQ(frame->colorTable, QByteArray("\xff\x00\x00\x00\x00\xff", 6));
    // The image data keeps its code size byte in front and the closing zero length at the end, so
    // it can be written out as it is.
    EXPECT_EQ(frame->imageData, QByteArray("\x02\x02\x44\x01\x00", 5));

    QByteArray noTable = gifWithGlobalTable();
    // Clears the flag for the global table and cuts out its 6 bytes, which leaves a well-formed
    // file whose frame has no colours at all.
    noTable[10] = 0;
    noTable.remove(13, 6);
    // 13 header bytes plus 3 of the table's 6: the file ends inside the table.
    QByteArray cutTable = gifWithGlobalTable().left(16);
    // In order: a signature alone, a wrong signature, image data that stops without its closing
    // zero, no table, and a cut table.
    const QByteArray broken[] = {QByteArray("GIF89a"),
                                 QByteArray("PNG89a\x02\x00\x01\x00\x80\x00\x00\x00", 14),
                                 gifWithGlobalTable(false).chopped(1), noTable, cutTable};
    for (const QByteArray& bytes : broken)
        EXPECT_FALSE(StreamingGIFWriter::extractFrame(bytes).has_value()) << bytes.toHex().constData();
}

// A frame larger than the file's buffer that the file system takes only part of (the disk fills
// while it is written; here the process's file size limit): the error says why, not "Unknown error".
TEST(StreamingGIFWriterTest, AWriteCutShortSaysWhy) {
    QTemporaryDir dir;
    auto writer = StreamingGIFWriter::open(dir.filePath(QStringLiteral("cut.gif")), 2, 1, 0, nullptr, false);
    ASSERT_TRUE(writer.has_value());
    // One frame whose image data runs 40 KB in sub-blocks of 255 bytes.
    QByteArray frame = gifWithGlobalTable().left(gifWithGlobalTable().indexOf("\x02\x02\x44\x01") + 1);
    // Each round adds a length byte and 255 data bytes: 160 * 256 = 40960 bytes.
    for (int i = 0; i < 160; ++i)
        frame.append(char(255)).append(255, '\x01');
    frame.append('\0').append(';');
    // Shows that the frame itself is acceptable, so the later failure can only come from writing
    // it.
    ASSERT_TRUE(StreamingGIFWriter::extractFrame(frame).has_value());

    // Going over the size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, write() fails with EFBIG instead.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without privileges.
    rlimit small = previous;
    small.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Limit and signal handler are restored before the result is checked: a failing ASSERT returns
    // at once and would leave both in force for the tests that follow.
    const auto written = (*writer)->appendEncoded(frame, 10);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, GIFConversionError::Kind::writeFailed);
    EXPECT_EQ(written.error().localizedDescription(), QString::fromLocal8Bit(std::strerror(EFBIG)));
}

TEST(GIFConverterTest, ConvertsOntoTheGridWithProgress) {
    RecordingLogger logger;
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("clip.mov"));
    auto reader = fakeMovie(1.0, 30);
    // Taken before the reader is moved into run(); the shared counter is still readable when the
    // reader is gone.
    const std::shared_ptr<int> renders = reader->renders;
    const Conversion c = run(movie, std::move(reader), {15, 960, 3});
    ASSERT_TRUE(c.result.has_value()) << c.result.error().localizedDescription().toStdString();
    EXPECT_EQ(*c.result, dir.filePath(QStringLiteral("clip.gif")));
    // 16 of the 30 samples are rendered: one for each of the 15 grid slots and the last sample.
    // Samples that are never shown cost no rendering.
    EXPECT_EQ(*renders, 16);

    const WrittenGIF gif = readBack(*c.result);
    EXPECT_EQ(gif.screen, QSize(320, 180));
    EXPECT_EQ(gif.loopCount, 3);
    // The grid times are rounded, not the steps, so errors do not add up: 1/15, 2/15 and 3/15 s
    // become 7, 13 and 20 hundredths, with the differences 7, 6 and 7.
    EXPECT_EQ(gif.delays, (std::vector<int>{7, 6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7}));
    EXPECT_TRUE(gif.everyFrameHasLocalTable);
    EXPECT_TRUE(gif.endsWithTrailer);

    // Decoded, the frames show samples 0, 2, 4 … 28 and 29.
    QImageReader decoded(*c.result);
    std::vector<QColor> colours;
    for (QImage frame = decoded.read(); !frame.isNull(); frame = decoded.read())
        colours.push_back(frame.pixelColor(160, 90));
    ASSERT_EQ(colours.size(), 16u);
    // Compared with a tolerance, because a frame's colours pass through a palette and need not
    // come back exactly.
    for (int i = 0; i < 16; ++i) {
        const QColor want = FakeMovieSampleReader::colourOf(i < 15 ? 2 * i : 29);
        EXPECT_NEAR(colours[size_t(i)].red(), want.red(), 12) << i;
        EXPECT_NEAR(colours[size_t(i)].green(), want.green(), 12) << i;
        EXPECT_NEAR(colours[size_t(i)].blue(), want.blue(), 12) << i;
    }

    ASSERT_FALSE(c.progress.empty());
    EXPECT_EQ(c.progress.front(), 0.0);
    EXPECT_EQ(c.progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(c.progress.begin(), c.progress.end()));
    // Until the last report, progress stays at 0.98 or below, so 1.0 is not announced while work
    // remains.
    EXPECT_LE(c.progress[c.progress.size() - 2], 0.98);

    const auto done = logger.entries(QStringLiteral("GIF conversion completed"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].context->value(QStringLiteral("frames")), QStringLiteral("16"));
    EXPECT_EQ(done[0].context->value(QStringLiteral("outputSize")), QStringLiteral("320x180"));
    // With default options the loop block is present and holds 0, which means endless repetition;
    // a missing block would be an empty optional and fail here.
    EXPECT_EQ(readBack(run(dir.filePath("loop.mov"), fakeMovie(0.2, 30)).result.value()).loopCount, 0);
}

TEST(GIFConverterTest, NeverReplacesAnExistingFile) {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("clip.gif")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    // The movie is clip.mov, so clip.gif would be the natural name; as it is taken, the result
    // moves on to "clip 2.gif".
    const Conversion c = run(dir.filePath(QStringLiteral("clip.mov")), fakeMovie(0.2, 30));
    ASSERT_TRUE(c.result.has_value());
    EXPECT_EQ(*c.result, dir.filePath(QStringLiteral("clip 2.gif")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
}

// A kill midway must leave nothing under the final name: while frames are still being written the
// folder shows only a hidden partial file, and the GIF appears under its name whole.
TEST(GIFConverterTest, TheFinalNameAppearsOnlyOnceTheGIFIsWhole) {
    QTemporaryDir dir;
    auto movie = fakeMovie(1.0, 30);
    // Optional, so that a hook that never ran can be told from an empty folder.
    std::optional<QStringList> midway;
    movie->onRead = [&](int position) {
        if (position == 20)
            midway = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    };
    const Conversion c = run(dir.filePath(QStringLiteral("clip.mov")), std::move(movie));
    ASSERT_TRUE(c.result.has_value());
    ASSERT_TRUE(midway);
    EXPECT_EQ(*midway, QStringList{QStringLiteral(".clip.gif.partial")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("clip.gif")});
    EXPECT_TRUE(readBack(*c.result).endsWithTrailer);
}

TEST(GIFConverterTest, FailuresLeaveNoGIF) {
    RecordingLogger logger;
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("clip.mov"));
    const auto gifs = [&] { return QDir(dir.path()).entryList({QStringLiteral("*.gif")}); };

    // The track is valid and its samples have times, but none has an image, so the error is
    // noFrames and not invalidVideo.
    auto imageless = std::make_unique<FakeMovieSampleReader>(
        MovieTrackInfo{1.0, true, {64, 64}},
        std::vector<FakeMovieSampleReader::Sample>{{0, false}, {0.5, false}});
    EXPECT_EQ(run(movie, std::move(imageless)).result.error(), GIFConversionError::noFrames());

    // The reader fails after frames have already been taken; its own reason, "broken packet", must
    // survive in the message.
    auto broken = fakeMovie(1.0, 30);
    broken->failAt = 10;
    const auto readError = run(movie, std::move(broken)).result.error();
    EXPECT_EQ(readError.kind, GIFConversionError::Kind::readFailed);
    EXPECT_EQ(readError.localizedDescription(), QStringLiteral("Cannot read the movie: broken packet"));

    auto cancellation = std::make_shared<GIFConverter::Cancellation>();
    auto cancelled = fakeMovie(1.0, 30);
    // Cancels from inside a read, which puts the request at a known place in the conversion and
    // not at a chance moment.
    cancelled->onRead = [cancellation](int position) {
        if (position == 12)
            cancellation->cancel();
    };
    const std::shared_ptr<int> renders = cancelled->renders;
    EXPECT_EQ(run(movie, std::move(cancelled), {}, cancellation).result.error(),
              GIFConversionError::cancelled());
    // Every second sample is shown, so 0, 2, … 12 make seven renders at most.
    EXPECT_LE(*renders, 7); // stopped before the frames after sample 12
    EXPECT_TRUE(gifs().isEmpty());

    // An encoder that gives up on the fifth frame, whichever worker holds it: the frames in flight
    // are waited for and nothing is left.
    auto encoded = std::make_shared<std::atomic_int>(0);
    GIFConverter::Dependencies failingEncoder;
    failingEncoder.openReader =
        [](const QString&) -> std::expected<std::unique_ptr<MovieSampleReader>, MediaError> {
        return fakeMovie(1.0, 30);
    };
    failingEncoder.createEncoder =
        [encoded](QSize size) -> std::expected<std::unique_ptr<GIFFrameEncoder>, MediaError> {
        // Wraps a real encoder and fails one call. The counter is shared by all instances, so the
        // fifth frame is counted across encoders and not for each one.
        struct Failing : GIFFrameEncoder {
            std::unique_ptr<GIFFrameEncoder> real;
            std::shared_ptr<std::atomic_int> count;
            std::expected<QByteArray, MediaError> encodeSingleFrameGIF(const QImage& image) override {
                // The increment is atomic and returns the new value, so exactly one call sees 5
                // even when several threads encode.
                if (++*count == 5)
                    return std::unexpected(MediaError{QStringLiteral("encoder gave up")});
                return real->encodeSingleFrameGIF(image);
            }
        };
        auto real = GIFFrameEncoder::create(size);
        if (!real)
            return std::unexpected(real.error());
        auto failing = std::make_unique<Failing>();
        failing->real = std::move(*real);
        failing->count = encoded;
        return failing;
    };
    EXPECT_EQ(QCoro::waitFor(GIFConverter::convert(movie, {}, {}, {}, failingEncoder)).error().kind,
              GIFConversionError::Kind::finalizationFailed);
    EXPECT_TRUE(gifs().isEmpty());

    // Zero length, a length that is not a number, no video track, and a width of zero. All four
    // give the same error, but only three of them write the log entry counted below.
    const struct {
        MovieTrackInfo info;
    } invalid[] = {
        {{0, true, {64, 64}}}, {{std::nan(""), true, {64, 64}}}, {{1, false, {}}}, {{1, true, {0, 64}}}};
    for (const auto& c : invalid)
        EXPECT_EQ(
            run(movie, std::make_unique<FakeMovieSampleReader>(c.info, FakeMovieSampleReader::evenly(1, 30)))
                .result.error(),
            GIFConversionError::invalidVideo());
    EXPECT_EQ(logger.entries(QStringLiteral("GIF conversion invalid video")).size(), 3u);
    EXPECT_TRUE(gifs().isEmpty());
    EXPECT_EQ(GIFConversionError::noFrames().localizedDescription(),
              QStringLiteral("Could not extract any frames from video"));
}

TEST(GIFConverterTest, RealMoviesAndBrokenOnes) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("screen.mp4"));
    if (!makeWithFfmpeg({"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=400x240:rate=30:duration=1",
                         "-c:v", "libx264", "-pix_fmt", "yuv420p", movie},
                        60000, QProcess::SeparateChannels)
             .ok)
        ZR_SKIP_WITHOUT_PEER("the ffmpeg command line cannot make a test movie");

    // No reader is passed, so the real one opens the file. The width limit of 200 halves 400x240
    // to 200x120.
    const Conversion c = run(movie, nullptr, {15, 200, 0});
    ASSERT_TRUE(c.result.has_value()) << c.result.error().localizedDescription().toStdString();
    const WrittenGIF gif = readBack(*c.result);
    EXPECT_EQ(gif.screen, QSize(200, 120));
    EXPECT_EQ(gif.delays.size(), 16u);
    QImageReader decoded(*c.result);
    EXPECT_EQ(decoded.imageCount(), 16);
    EXPECT_EQ(decoded.read().size(), QSize(200, 120));

    QFile whole(movie);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // ffmpeg by default writes an MP4's index at the end, so the first half of the file lacks it.
    // The other two were never movies.
    const struct {
        const char* name;
        QByteArray content;
    } broken[] = {{"truncated.mp4", bytes.left(bytes.size() / 2)},
                  {"noise.mp4", QByteArray(4096, '\x5a')},
                  {"empty.mp4", QByteArray()}};
    for (const auto& b : broken) {
        QFile file(dir.filePath(QLatin1String(b.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(b.content);
        file.close();
        EXPECT_EQ(run(file.fileName(), nullptr).result.error(), GIFConversionError::invalidVideo()) << b.name;
    }
    // The one GIF left belongs to the good movie; the three failed conversions added none.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.gif")}),
              QStringList{QStringLiteral("screen.gif")});
}
