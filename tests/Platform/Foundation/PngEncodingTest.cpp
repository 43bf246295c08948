/*
 * Encodes generated pictures to PNG and reads them back in three ways: through Qt's decoder for
 * the pixels, through a small chunk walk for the file's structure, and through outside programs
 * for a second opinion. The encoder can split its work among threads, so the pixel and size tests
 * compare thread counts. A failed encode gives an empty result, which the tests check before they
 * use the bytes.
 */
#include "Platform/Foundation/PngEncoding.h"
#include "support/PeerSkip.h"
#include "support/TempHome.h"

#include <QColorSpace>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Flat areas, text-like strokes, a gradient and noise: every filter gets rows it wins on.
QImage screenLike(int width, int height, QImage::Format format) {
    // Drawn as ARGB32 whatever the format asked for, and converted only at the end, so that each
    // format starts from the same picture.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(236, 238, 240));
    QPainter p(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(20, 90, 200, 255));
    gradient.setColorAt(1, QColor(250, 200, 20, 120));
    // The gradient's alpha blends over an opaque ground and leaves opaque pixels; only the noise
    // below puts varying alpha into the image.
    p.fillRect(QRect(width / 3, 0, width / 3, height), gradient);
    p.setPen(Qt::black);
    for (int y = 4; y < height; y += 9)
        p.drawLine(3, y, width / 4 + (y * 7) % (width / 4 + 1), y + 2);
    // The painter has to let go of the image before setPixel writes to it directly.
    p.end();
    // The fixed seed gives the same noise on each run, so a failure can be repeated. At 1x1 the
    // noise area starts at 0,0 and covers the single pixel.
    QRandomGenerator rng(7);
    for (int y = height / 2; y < height; ++y)
        for (int x = width * 2 / 3; x < width; ++x)
            image.setPixel(x, y,
                           qRgba(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256)),
                                 int(rng.bounded(256))));
    return image.convertToFormat(format);
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

// Starts after the 8 signature bytes. Each chunk has 12 bytes around its data: length, type and
// checksum, 4 each. A header of 13 data bytes at 8 thus puts the next chunk at 8 + 12 + 13 = 33.
// The checksum is skipped, not verified.
QList<Chunk> chunksOf(const QByteArray& png) {
    QList<Chunk> chunks;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QImage decoded(const QByteArray& png) {
    return QImage::fromData(png, "png");
}

// What a PNG decoder must give back for `source`: straight alpha, nothing lost.
QImage expectedPixels(const QImage& source) {
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

TEST(PngEncoding, DecodesToTheExactPixelsAtEveryThreadCountAndOddHeight) {
    struct Case {
        QImage::Format format;
        int width, height;
    };
    // The sizes aim at uneven splits: 61 rows do not divide by 2, 3 or 8, and 1 or 2 rows are
    // fewer than the larger thread counts. RGB888 at width 41 has 123 bytes of pixels in a
    // 124-byte scan line, so padding written by mistake would show.
    const Case cases[] = {
        {QImage::Format_RGB32, 97, 61},    {QImage::Format_ARGB32, 64, 37}, {QImage::Format_RGBX8888, 33, 17},
        {QImage::Format_RGBA8888, 50, 23}, {QImage::Format_RGB888, 41, 29}, {QImage::Format_RGB32, 1, 1},
        {QImage::Format_RGB32, 300, 2},
    };
    for (const Case& c : cases) {
        const QImage source = screenLike(c.width, c.height, c.format);
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height
                                            << " threads " << threads);
            const auto png = PngEncoding::encode(source, {.threads = threads, .dotsPerMeter = std::nullopt});
            ASSERT_TRUE(png);
            const QImage back = decoded(*png);
            ASSERT_FALSE(back.isNull());
            // The decoder may choose another image format, and images of different formats do not
            // compare equal, hence the conversion first.
            EXPECT_EQ(back.convertToFormat(expectedPixels(source).format()), expectedPixels(source));
        }
    }
}

TEST(PngEncoding, PremultipliedPixelsAreWrittenWithStraightAlpha) {
    const QImage straight = screenLike(40, 31, QImage::Format_ARGB32);
    // Premultiplying rounds: red 200 at alpha 10 becomes 8 and comes back as 204. The original
    // straight picture therefore cannot be the measure.
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto png = PngEncoding::encode(premultiplied, {.threads = 3, .dotsPerMeter = std::nullopt});
    ASSERT_TRUE(png);
    // Qt's own conversion of the same premultiplied pixels is the reference.
    EXPECT_EQ(decoded(*png).convertToFormat(QImage::Format_ARGB32),
              premultiplied.convertToFormat(QImage::Format_ARGB32));
}

TEST(PngEncoding, ChunksAreTheOnesQtWritesWithDensityAndColourSpace) {
    QImage image = screenLike(20, 10, QImage::Format_RGB32);
    auto plain = PngEncoding::encode(image, {.dotsPerMeter = 5669});
    ASSERT_TRUE(plain);
    QList<QByteArray> types;
    for (const Chunk& c : chunksOf(*plain))
        types << c.type;
    // The whole list is compared, so a second IDAT or an extra chunk would fail too.
    EXPECT_EQ(types, (QList<QByteArray>{"IHDR", "pHYs", "IDAT", "IEND"}));
    // Width and height take the header's first 8 bytes, so depth and colour type follow at 8 and
    // 9.
    const Chunk header = chunksOf(*plain).front();
    EXPECT_EQ(header.data[8], char(8)); // bit depth
    EXPECT_EQ(header.data[9], char(2)); // RGB
    // Two big-endian densities, across and down, then the unit, where 1 means the metre.
    const QByteArray phys = chunksOf(*plain)[1].data;
    EXPECT_EQ(qFromBigEndian<quint32>(phys.constData()), 5669u);
    EXPECT_EQ(qFromBigEndian<quint32>(phys.constData() + 4), 5669u);
    EXPECT_EQ(phys[8], char(1));
    EXPECT_EQ(decoded(*plain).dotsPerMeterX(), 5669);

    // Tags the image without changing its pixels; the conversion to ARGB32 below keeps the tag.
    image.setColorSpace(QColorSpace::SRgb);
    auto withSpace = PngEncoding::encode(image.convertToFormat(QImage::Format_ARGB32));
    ASSERT_TRUE(withSpace);
    types.clear();
    for (const Chunk& c : chunksOf(*withSpace))
        types << c.type;
    // Only the first two chunks are compared; what follows the profile is left open here.
    EXPECT_EQ(types.mid(0, 2), (QList<QByteArray>{"IHDR", "iCCP"}));
    EXPECT_EQ(chunksOf(*withSpace).front().data[9], char(6)); // RGBA
    EXPECT_EQ(decoded(*withSpace).colorSpace(), QColorSpace(QColorSpace::SRgb));
}

TEST(PngEncoding, RefusesWhatItCannotWrite) {
    EXPECT_FALSE(PngEncoding::encode(QImage()));
    // The pixels are never set, since the format alone must be enough for the refusal.
    EXPECT_FALSE(PngEncoding::encode(QImage(4, 4, QImage::Format_Grayscale8)));
    EXPECT_FALSE(PngEncoding::supportsFormat(QImage::Format_Indexed8));
}

TEST(PngEncoding, ThreadedStripsCostNoSizeAgainstOneStrip) {
    // Large enough that the fixed cost of eight strips stays small beside the data. At 400,000
    // bytes for one strip, eight would have to stay below 404,000.
    const QImage source = screenLike(640, 480, QImage::Format_RGB32);
    const auto one = PngEncoding::encode(source, {.threads = 1, .dotsPerMeter = std::nullopt});
    const auto eight = PngEncoding::encode(source, {.threads = 8, .dotsPerMeter = std::nullopt});
    ASSERT_TRUE(one && eight);
    // The shared dictionary keeps the strips' matches; only the flush markers are added.
    EXPECT_LT(double(eight->size()), double(one->size()) * 1.01);
}

// libpng (through pngcheck, which also checks every CRC) and PIL read the same file.
TEST(PngEncoding, OtherDecodersReadTheFile) {
    const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
    const QString python = QStringLiteral("/usr/bin/python3");
    if (pngcheck.isEmpty() || !QFile::exists(python))
        ZR_SKIP_WITHOUT_PEER("pngcheck or python3 not installed");
    TempHome home;
    const QImage source = screenLike(123, 77, QImage::Format_ARGB32);
    const auto png = PngEncoding::encode(source, {.threads = 8, .dotsPerMeter = 2835});
    ASSERT_TRUE(png);
    const QString path = home.filePath(QStringLiteral("shot.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*png);
    // Closing writes out what is still buffered; the programs below open the file by its path and
    // must find it whole.
    file.close();

    QProcess check;
    check.start(pngcheck, {QStringLiteral("-q"), path});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    // PIL's pixels, as hex, against ours.
    QProcess pil;
    // Prints mode and size on one line and the pixels on the next, without a newline at the end,
    // so the split gives exactly two parts. Hex keeps pixel bytes that equal a newline from
    // splitting the output further; 123 x 77 x 4 bytes make 75,768 digits.
    pil.start(python, {QStringLiteral("-c"),
                       QStringLiteral("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                      "print(im.mode, im.size[0], im.size[1]); "
                                      "sys.stdout.write(im.tobytes().hex())"),
                       path});
    ASSERT_TRUE(pil.waitForFinished(20000));
    ASSERT_EQ(pil.exitCode(), 0) << pil.readAllStandardError().toStdString();
    const QList<QByteArray> lines = pil.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("RGBA 123 77"));
    // This format lies in memory as red, green, blue, alpha on any machine, the order PIL gives
    // for RGBA.
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    QByteArray expected;
    for (int y = 0; y < rgba.height(); ++y)
        expected.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    EXPECT_EQ(QByteArray::fromHex(lines[1]), expected);
}

} // namespace
