/*
 * Encodes small generated images with WebPEncoderService and judges the output by decoding it with
 * libwebp instead of comparing bytes. decode() returns straight, unpadded RGBA, so a test finds
 * pixel (x, y) at (y * width + x) * 4 and allows a tolerance for lossy coding. The remaining tests
 * cover refused input and its log lines, writing to disk, and reading the declared size from the
 * leading bytes of a file.
 */
#include "Services/FileAccess/WebPEncoderService.h"
#include "support/LogMatching.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <webp/decode.h>

namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// libwebp allocates the pixel buffer and returns null for data it cannot decode, in which case
// rgba stays empty. The pixels are copied into the vector before WebPFree releases the buffer, so
// the result owns its memory.
Decoded decode(const QByteArray& bytes) {
    Decoded d;
    uint8_t* pixels = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     size_t(bytes.size()), &d.width, &d.height);
    if (pixels) {
        d.rgba.assign(pixels, pixels + size_t(d.width) * size_t(d.height) * 4);
        WebPFree(pixels);
    }
    return d;
}

TEST(WebPEncoderServiceTest, AHalfTransparentPixelKeepsItsStraightColour) {
    // Drawing code holds premultiplied pixels: half-transparent pure red is (128, 0, 0, 128) in memory.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 0, 128));
    const auto bytes = WebPEncoderService::encode(image, 0.85);
    ASSERT_TRUE(bytes);
    const Decoded d = decode(*bytes);
    ASSERT_EQ(d.width, 16);
    // This is pixel (8, 8), at byte (8 * 16 + 8) * 4 = 544, in the middle of the image. The width
    // check above must pass first, since the index assumes rows of 16 pixels.
    const uint8_t* p = &d.rgba[size_t(8 * 16 + 8) * 4];
    EXPECT_NEAR(p[0], 255, 8); // not darkened towards 128
    EXPECT_NEAR(p[1], 0, 8);
    EXPECT_NEAR(p[2], 0, 8);
    EXPECT_NEAR(p[3], 128, 2);
}

TEST(WebPEncoderServiceTest, OpaqueColoursSurviveAndQualityMatters) {
    QImage image(64, 64, QImage::Format_RGB32);
    // Red grows with x and green with y, up to 63 * 4 = 252, so neither channel wraps past 255.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    const auto best = WebPEncoderService::encode(image, 1.0);
    const auto worst = WebPEncoderService::encode(image, 0.0);
    ASSERT_TRUE(best && worst);
    // Both ends of the quality range are accepted, and the size difference shows that the value
    // really reaches the encoder.
    EXPECT_GT(best->size(), worst->size());
    const Decoded d = decode(*best);
    // At x = 16, y = 32 the source is red 16 * 4 = 64, green 32 * 4 = 128 and blue 128.
    // Format_RGB32 carries no alpha, so the decoded alpha must be exactly 255.
    const uint8_t* p = &d.rgba[size_t(32 * 64 + 16) * 4];
    EXPECT_NEAR(p[0], 64, 10);
    EXPECT_NEAR(p[1], 128, 10);
    EXPECT_NEAR(p[2], 128, 10);
    EXPECT_EQ(p[3], 255);
}

TEST(WebPEncoderServiceTest, OutOfRangeQualityAndEmptyImagesFail) {
    RecordingLogger logger;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    EXPECT_FALSE(WebPEncoderService::encode(image, 1.5));
    EXPECT_TRUE(containsEntryStartingWith(logger, QStringLiteral("WebP encoding failed")));
    // The quality is valid here, so the null image alone causes the failure, and it is reported by
    // a different line from the one for a bad quality.
    EXPECT_FALSE(WebPEncoderService::encode(QImage(), 0.85));
    EXPECT_TRUE(logger.contains(QStringLiteral("WebP: failed to create bitmap context")));
}

TEST(WebPEncoderServiceTest, WritesAtomicallyAndFailsCleanlyInAMissingFolder) {
    TempHome home;
    RecordingLogger logger;
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(QColor(0, 200, 0, 64));
    const QString path = home.filePath(QStringLiteral("one.webp"));
    ASSERT_TRUE(WebPEncoderService::write(pixel, QUrl::fromLocalFile(path), 0.85));
    const Decoded d = decode(readTestFile(path));
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.height, 1);
    // The dwebp tool is optional. Where it is installed, it has to decode the file as a second
    // opinion and exit with 0; elsewhere the check is skipped.
    if (const QString dwebp = QStandardPaths::findExecutable(QStringLiteral("dwebp")); !dwebp.isEmpty()) {
        EXPECT_EQ(QProcess::execute(dwebp, {path, QStringLiteral("-quiet"), QStringLiteral("-o"),
                                            home.filePath(QStringLiteral("one.png"))}),
                  0);
    }

    const QString missing = home.filePath(QStringLiteral("no/such/folder/x.webp"));
    EXPECT_FALSE(WebPEncoderService::write(pixel, QUrl::fromLocalFile(missing), 0.85));
    // A count of exactly 1 also shows that the successful write above logged no failure.
    EXPECT_EQ(countEntriesStartingWith(logger, QStringLiteral("WebP file write failed")), 1u);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The size a file declares is read from its first bytes alone, in either form our encoder
// writes (the extended one when the picture has alpha, whose alpha chunk comes before the frame);
// anything else declares none.
TEST(WebPEncoderServiceTest, TheDeclaredSizeComesFromTheHeaderAlone) {
    // A failed encode becomes an empty array here, which the loop below detects. The modulo keeps
    // the colour components within the 0 to 255 that QColor accepts, even at x = 999.
    const auto encoded = [](QSize size, int alpha) {
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x ^ y) % 256, alpha));
        return WebPEncoderService::encode(image, 0.8).value_or(QByteArray());
    };
    QByteArray png;
    {
        // The buffer writes into png, and the scope closes it before png is copied into the table.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    // The RIFF case has the right container tag but no WEBP tag after it, so recognizing the first
    // four bytes is not enough to declare a size.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> size;
    } cases[] = {
        {"opaque", encoded({300, 200}, 255), QSize(300, 200)},
        {"with alpha", encoded({1000, 700}, 100), QSize(1000, 700)},
        {"a PNG", png, std::nullopt},
        {"a RIFF of zeros", QByteArray("RIFF") + QByteArray(60, '\0'), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes together with an expected size mean that the encoder failed, so the case
        // stops here. The "nothing" case passes because it expects no size.
        ASSERT_FALSE(c.bytes.isEmpty() && c.size);
        // left() cuts the data down to the header, and returns all of it when it is shorter, so
        // the empty input is covered too.
        EXPECT_EQ(WebPEncoderService::headerSize(c.bytes.left(WebPEncoderService::headerBytes)), c.size);
    }
}

} // namespace
