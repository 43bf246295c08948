/*
 * Movies are encoded into a temporary folder, the shared reader is asked for frames by time and
 * bounding box, and the results are held against pictures the ffmpeg tool extracts at the same
 * times. Pixels are compared by mean difference under a threshold, not for equality. Strips of
 * many times are checked against single reads and against a count of opened decoders. Unreadable
 * files and a stop requested beforehand must yield no frame.
 */
#include "Platform/Media/MediaFrameReader.h"
#include "support/FfmpegFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stop_token>

namespace {

// The -y put in front lets a command write over an existing output, which reference() relies on.
bool runFfmpeg(const QStringList& arguments) {
    return makeWithFfmpeg(QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                              arguments,
                          60000, QProcess::SeparateChannels)
        .ok;
}

// Mean absolute difference per channel of two images of one size.
double difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    // The first image sets the size and the second is stretched to it, so a small frame can be
    // compared with a full-size reference; a wrong size has to be checked separately.
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The result runs from 0 (equal) to 255. An empty first image gives 0 / 0, not a number, which
    // fails EXPECT_LT as well.
    return sum / (3.0 * x.width() * x.height());
}

class FfmpegMediaFrameReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        plain = dir.filePath(QStringLiteral("plain.mp4"));
        rotated = dir.filePath(QStringLiteral("rotated.mp4"));
        // Two seconds at 10 frames a second are 20 frames, at 0.0 to 1.9 s.
        ASSERT_TRUE(
            runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=640x360:rate=10:duration=2"), QStringLiteral("-c:v"),
                       QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"), plain}));
        // The streams are copied, so both movies hold the same coded pictures and differ in the
        // rotation tag; plain has to exist first.
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
                               QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90"), rotated}));
    }

    // The frame as the ffmpeg tool shows it (it applies the rotation itself).
    QImage reference(const QString& movie, const QString& at) {
        // Each call reuses this one name; the picture is loaded before returning, so a later call
        // cannot change an earlier result.
        const QString png = dir.filePath(QStringLiteral("ref.png"));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a method
        // returning an image does not allow.
        EXPECT_TRUE(runFfmpeg({QStringLiteral("-ss"), at, QStringLiteral("-i"), movie,
                               QStringLiteral("-frames:v"), QStringLiteral("1"), png}));
        return QImage(png);
    }

    QTemporaryDir dir;
    QString plain, rotated;
    // One instance serves the tests of this process, so its counters may not start at zero.
    MediaFrameReader& reader = MediaFrameReader::shared();
};

TEST_F(FfmpegMediaFrameReaderTest, FrameFitsTheBoxAndMatchesTheShownFrame) {
    auto frame = reader.frameAt(plain, 1.0, QSize(416, 416));
    ASSERT_TRUE(frame) << frame.error().message.toStdString();
    // The width limits: 416 × 360 / 640 = 234.
    EXPECT_EQ(frame->size(), QSize(416, 234));
    EXPECT_LT(difference(*frame, reference(plain, QStringLiteral("1"))), 12.0);
    // The clock of the test pattern moves: another time gives another picture.
    EXPECT_GT(difference(*frame, reference(plain, QStringLiteral("0"))),
              difference(*frame, reference(plain, QStringLiteral("1"))));
}

TEST_F(FfmpegMediaFrameReaderTest, HonoursTheTrackRotation) {
    auto frame = reader.frameAt(rotated, 1.0, QSize(416, 416));
    ASSERT_TRUE(frame) << frame.error().message.toStdString();
    EXPECT_EQ(frame->size(), QSize(234, 416));
    const QImage shown = reference(rotated, QStringLiteral("1"));
    ASSERT_EQ(shown.size(), QSize(360, 640));
    const double right = difference(*frame, shown);
    // A quarter turn the wrong way has the right size but stands upside down, so size alone would
    // not catch it.
    const double upsideDown = difference(*frame, shown.transformed(QTransform().rotate(180)));
    EXPECT_LT(right, 12.0);
    EXPECT_LT(right * 2, upsideDown);
}

TEST_F(FfmpegMediaFrameReaderTest, NeverScalesUpAndTakesTheLastFramePastTheEnd) {
    auto frame = reader.frameAt(plain, 60.0, QSize(2000, 2000));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(640, 360));
}

TEST_F(FfmpegMediaFrameReaderTest, ReportsFilesThatAreNoMovie) {
    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie at all");
    // Closing flushes the text to disk before the reader opens the file.
    f.close();
    EXPECT_FALSE(reader.frameAt(text, 0, QSize(416, 416)));
    EXPECT_FALSE(reader.frameAt(dir.filePath(QStringLiteral("missing.mp4")), 0, QSize(416, 416)));
}

} // namespace

namespace {

TEST_F(FfmpegMediaFrameReaderTest, StripWalksOneDecoderThroughEveryTime) {
    // Key frames every second: most times are reached by decoding on, a few by seeking.
    const QString keyed = dir.filePath(QStringLiteral("keyed.mp4"));
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=10:duration=4", "-c:v", "mpeg4",
                           "-q:v", "2", "-g", "10", keyed}));
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
        times.push_back(i * 0.5);
    times.push_back(4.0); // the duration: the last frame
    // Only the growth of the count matters, as earlier tests may have opened decoders too.
    const int before = reader.openedDecoders();
    const auto strip = reader.framesAt(keyed, times, 0, QSize(120, 68));
    // Checked ahead of the single reads below, which may open decoders of their own.
    EXPECT_EQ(reader.openedDecoders() - before, 1);
    ASSERT_EQ(strip.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        ASSERT_TRUE(strip[i]) << i;
        EXPECT_EQ(strip[i]->size(), QSize(120, 68));
        const auto alone = reader.frameAt(keyed, times[i], QSize(120, 68));
        ASSERT_TRUE(alone);
        EXPECT_LT(difference(*strip[i], *alone), 1.0) << "time " << times[i];
    }
    // Neighbouring times must differ, or a strip repeating one picture could go unnoticed here.
    EXPECT_GT(difference(strip[0].value(), strip[1].value()), 2.0);
    // The last of the 40 frames starts at 3.9 s, so that is what 4.0 s has to show.
    EXPECT_LT(difference(strip.back().value(), reference(keyed, QStringLiteral("3.9"))), 12.0);

    // Upright and fitted for a turned movie; every time fails alike for a file that is no movie.
    const auto turned = reader.framesAt(rotated, {0, 1.9}, 1.0 / 30, QSize(120, 68));
    ASSERT_TRUE(turned[1]);
    // The height limits: 68 × 360 / 640 = 38.25, so 38 wide.
    EXPECT_EQ(turned[1]->size(), QSize(38, 68));
    EXPECT_LT(difference(*turned[1], reference(rotated, QStringLiteral("1.9"))), 14.0);
    const auto none = reader.framesAt(dir.filePath(QStringLiteral("missing.mp4")), {0, 1}, 0, QSize(120, 68));
    // A failed file still gives one entry per time; the size is asserted before indexing.
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0]);
    EXPECT_FALSE(none[1]);

    // A stop requested (the process ending) leaves every time not reached without its frame.
    std::stop_source ending;
    // Requested before the call, so no time can be reached.
    ending.request_stop();
    const auto stopped = reader.framesAt(keyed, times, 0, QSize(120, 68), ending.get_token());
    ASSERT_EQ(stopped.size(), times.size());
    for (const auto& frame : stopped)
        EXPECT_FALSE(frame);
}

} // namespace
