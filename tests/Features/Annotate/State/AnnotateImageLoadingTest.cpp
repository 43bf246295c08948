#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "support/InterlacedPng.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace {

using namespace AnnotateImageLoading;

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
    return b;
}

quint32 crc32(const QByteArray& data) {
    quint32 c = 0xFFFFFFFF;
    for (const char byte : data) {
        c ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFF;
}

// The PNG with the given pHYs (pixels per metre, unit 1) as its only density, or none at all.
QByteArray withOnlyDensity(const QByteArray& bytes, std::optional<std::pair<quint32, quint32>> ppm) {
    // Qt always writes a pHYs chunk; take it out and put ours after the header.
    QByteArray out = bytes.left(8);
    qsizetype at = 8;
    while (at < bytes.size()) {
        const quint32 length =
            qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
        const QByteArray chunk = bytes.mid(at, 12 + length);
        at += 12 + length;
        if (chunk.mid(4, 4) == "pHYs")
            continue;
        out += chunk;
        if (chunk.mid(4, 4) == "IHDR" && ppm) {
            const QByteArray body =
                QByteArray("pHYs") + be32(ppm->first) + be32(ppm->second) + QByteArray(1, '\1');
            out += be32(9) + body + be32(crc32(body));
        }
    }
    return out;
}

QByteArray png(int w, int h, std::optional<std::pair<quint32, quint32>> ppm) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return withOnlyDensity(bytes, ppm);
}

QByteArray jpeg(int units, quint16 x, quint16 y) {
    QByteArray b("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13);
    b += char(units);
    b += char(x >> 8);
    b += char(x & 0xFF);
    b += char(y >> 8);
    b += char(y & 0xFF);
    b += QByteArray("\x00\x00\xFF\xD9", 4);
    return b;
}

constexpr quint32 dpi144 = 5669; // pixels per metre
constexpr quint32 dpi72 = 2835;

TEST(AnnotateImageLoadingTest, DensityFactorTable) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<double> factor;
    };
    const Case cases[] = {
        {"png 144", png(4, 4, std::pair{dpi144, dpi144}), 5669 * 0.0254 / 72},
        {"png 144 by 72 takes the larger", png(4, 4, std::pair{dpi144, dpi72}), 5669 * 0.0254 / 72},
        {"png zero axis", png(4, 4, std::pair{dpi144, 0u}), std::nullopt},
        {"png none", png(4, 4, std::nullopt), std::nullopt},
        {"jpeg dpi", jpeg(1, 144, 144), 2.0},
        {"jpeg dots per cm", jpeg(2, 118, 100), 118 * 2.54 / 72},
        {"jpeg aspect only", jpeg(0, 1, 1), std::nullopt},
        {"not an image", QByteArray("hello"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto f = densityScaleFactor(c.bytes);
        ASSERT_EQ(f.has_value(), c.factor.has_value()) << c.name;
        if (f) {
            EXPECT_NEAR(*f, *c.factor, 1e-9) << c.name;
        }
    }
}

TEST(AnnotateImageLoadingTest, LogicalSizeRules) {
    QImage plain(1001, 801, QImage::Format_RGB32);
    EXPECT_EQ(normalizedRetinaLogicalSizeIfNeeded(plain, 2), QSizeF(500.5, 400.5));
    EXPECT_FALSE(normalizedRetinaLogicalSizeIfNeeded(plain, 1));
    QImage logical = plain;
    logical.setDevicePixelRatio(2);
    EXPECT_FALSE(normalizedRetinaLogicalSizeIfNeeded(logical, 2));
    // Points off from both forms by at least half a point: left alone.
    QImage odd(1000, 800, QImage::Format_RGB32);
    odd.setDevicePixelRatio(1000 / 500.5);
    EXPECT_FALSE(normalizedRetinaLogicalSizeIfNeeded(odd, 2));
}

TEST(AnnotateImageLoadingTest, LoadingCorrectsThePointSize) {
    TempHome home;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    };
    const QUrl declared = write("declared.png", png(288, 180, std::pair{dpi144, dpi144}));
    const QUrl bare = write("bare.png", png(288, 180, std::nullopt));
    const QUrl at72 = write("at72.png", png(288, 180, std::pair{dpi72, dpi72}));

    const auto pointSize = [](const SharedImage& image) { return image->deviceIndependentSize().toSize(); };
    ASSERT_TRUE(loadImageWithCorrectScale(declared, 1.0));
    EXPECT_EQ(pointSize(loadImageWithCorrectScale(declared, 1.0)), QSize(144, 90));
    EXPECT_EQ(pointSize(loadImageWithCorrectScale(bare, 2.0)), QSize(144, 90));
    EXPECT_EQ(pointSize(loadImageWithCorrectScale(bare, 1.0)), QSize(288, 180));
    EXPECT_EQ(pointSize(loadImageWithCorrectScale(bare, std::nullopt)), QSize(144, 90));
    EXPECT_EQ(pointSize(loadImageWithCorrectScale(at72, 2.0)), QSize(288, 180));
    // The pixels are never touched.
    EXPECT_EQ(loadImageWithCorrectScale(bare, 2.0)->size(), QSize(288, 180));
    EXPECT_EQ(pointSize(readImageFile(declared)), QSize(288, 180));

    EXPECT_FALSE(loadImageWithCorrectScale(write("text.png", "not an image")));
    EXPECT_FALSE(readImageData(QUrl::fromLocalFile(home.filePath("missing.png"))));
    EXPECT_EQ(readImageData(bare), png(288, 180, std::nullopt));
}

// A large interlaced PNG's preview has the point size of its whole decode, whatever density the
// file or the screen gives, so that what is drawn on it lands in the same place on the picture.
TEST(AnnotateImageLoadingTest, PreviewHasThePointSizeOfTheWholeDecode) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    const QByteArray bare = interlacedPng(picture);
    struct Case {
        QByteArray bytes;
        std::optional<double> screen;
    } cases[] = {{bare, 1.0},
                 {bare, 2.0},
                 {bare, std::nullopt},
                 {withOnlyDensity(bare, std::pair{dpi144, dpi144}), 1.0},
                 {withOnlyDensity(bare, std::pair{dpi72, dpi72}), 2.0}};
    for (const Case& c : cases) {
        const SharedImage whole = imageWithCorrectScale(c.bytes, c.screen);
        const SharedImage preview = previewWithCorrectScale(c.bytes, {200, 150}, c.screen);
        ASSERT_TRUE(whole && preview);
        EXPECT_EQ(preview->size(), QSize(320, 240));
        EXPECT_NEAR(preview->deviceIndependentSize().width(), whole->deviceIndependentSize().width(), 1e-6);
        EXPECT_NEAR(preview->deviceIndependentSize().height(), whole->deviceIndependentSize().height(), 1e-6);
        EXPECT_EQ(preview->pixelColor(10, 10), QColor(30, 120, 200));
    }
    // A plain PNG, or one no larger than the window, has none.
    EXPECT_FALSE(previewWithCorrectScale(png(640, 480, std::nullopt), {200, 150}, 1.0));
    EXPECT_FALSE(previewWithCorrectScale(bare, {640, 480}, 1.0));
}

} // namespace
