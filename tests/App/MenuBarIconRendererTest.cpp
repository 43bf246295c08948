/*
 * Checks how menu bar icons are drawn and how the user's own icon file is imported, replaced and
 * removed. Test images with a known opaque square let the layout be verified by arithmetic and the
 * finished picture by the share of opaque pixels. An import decodes the source first and then
 * copies its bytes to custom.png in the support folder; when either step fails, the earlier icon
 * must survive. The log entries tell a rejected source from a failed copy.
 */
#include "App/MenuBarIconRenderer.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Gives a transparent square with a red one centred in it: side 128 and opaque 64 leave an inset
// of (128 - 64) / 2 = 32 on each edge. Equal sizes give an inset of 0 and a fully opaque image.
QImage squareWithOpaqueCentre(int side, int opaque) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const int inset = (side - opaque) / 2;
    p.fillRect(inset, inset, opaque, opaque, Qt::red);
    return image;
}

// Opaque pixels of a template image, as a fraction of all.
double coverage(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 128;
    // The cast comes before the division; dividing the integers would give 0 for any partly
    // covered image.
    return double(opaque) / (image.width() * image.height());
}

// Compares with a tolerance because the rectangles come from floating-point scaling and need not
// match to the last bit.
void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(MenuBarIconRendererLayoutTest, OpaqueBoxAndDrawRectFollowTheExamples) {
    const QImage centred = squareWithOpaqueCentre(128, 64);
    const auto box = MenuBarIconRenderer::alphaBoundingBox(centred);
    ASSERT_TRUE(box);
    expectRect(*box, QRectF(32, 32, 64, 64));
    // The opaque box, not the whole image, is scaled to 16.02 of the 18 points: 16.02 / 64 * 128 =
    // 32.04 for the full side. The box starts at (18 - 16.02) / 2 = 0.99, and the transparent
    // margin of 32 pixels takes 8.01, so the image starts at 0.99 - 8.01 = -7.02.
    expectRect(MenuBarIconRenderer::customIconDrawRect(centred.size(), box),
               QRectF(-7.02, -7.02, 32.04, 32.04));

    QImage opaque(64, 32, QImage::Format_ARGB32);
    opaque.fill(Qt::blue);
    EXPECT_EQ(MenuBarIconRenderer::alphaBoundingBox(opaque), std::nullopt) << "no transparent pixel";
    // Without a box the whole image is fitted. The longer side becomes 16.02 and the height half
    // of that, 8.01, centred at (18 - 8.01) / 2 = 4.995.
    expectRect(MenuBarIconRenderer::customIconDrawRect(opaque.size(), std::nullopt),
               QRectF(0.99, 4.995, 16.02, 8.01));

    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 0, 7)); // alpha 7 counts as transparent
    EXPECT_EQ(MenuBarIconRenderer::alphaBoundingBox(clear), std::nullopt);
}

class MenuBarIconRendererTest : public ::testing::Test {
protected:
    TempHome home;
    MenuBarIconRenderer renderer{home.filePath("support")};
    // It is never handed to the renderer; while it exists it records what the renderer logs.
    RecordingLogger logger;

    QString writePng(const QString& name, const QImage& image) {
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(MenuBarIconRendererTest, EveryStyleMakesATemplateImage) {
    for (MenuBarIconStyle style : allCases<MenuBarIconStyle>()) {
        const auto image = renderer.statusImage(style, 2.0);
        ASSERT_TRUE(image) << toRaw(style).toStdString();
        // Rules out a blank picture, which would pass the colour check below because transparent
        // pixels are also black.
        EXPECT_GT(coverage(*image), 0.03) << toRaw(style).toStdString();
        // A template image carries its shape in the alpha channel alone, so red, green and blue
        // must add up to 0. Every third pixel in both directions is enough of a sample.
        for (int y = 0; y < image->height(); y += 3)
            for (int x = 0; x < image->width(); x += 3)
                ASSERT_EQ(qRed(image->pixel(x, y)) + qGreen(image->pixel(x, y)) + qBlue(image->pixel(x, y)),
                          0);
    }
    // custom without a file: the viewfinder symbol at its 15-point size.
    EXPECT_EQ(renderer.statusImage(MenuBarIconStyle::custom)->deviceIndependentSize(),
              renderer.statusImage(MenuBarIconStyle::default_)->deviceIndependentSize());
}

TEST_F(MenuBarIconRendererTest, ImportReplaceAndRemoveTheCustomIcon) {
    EXPECT_FALSE(renderer.hasCustomIcon());
    EXPECT_EQ(renderer.customIconModificationDate(), std::nullopt);
    const QString first = writePng("first.png", squareWithOpaqueCentre(128, 64));
    ASSERT_TRUE(renderer.saveCustomIcon(first));
    EXPECT_TRUE(logger.contains("Custom menu bar icon imported"));
    EXPECT_EQ(*renderer.customIconPath(), home.filePath("support/MenuBarIcon/custom.png"));
    EXPECT_EQ(readTestFile(*renderer.customIconPath()), readTestFile(first)) << "a byte-for-byte copy";
    const auto firstDate = renderer.customIconModificationDate();
    ASSERT_TRUE(firstDate);

    // The opaque square fills 16.02 of the 18 points.
    const QImage custom = *renderer.statusImage(MenuBarIconStyle::custom, 4.0);
    // The expected share is 256.64 / 324, about 0.79. Scaling the whole image instead of its
    // opaque box would leave a square of 8.01 points and only about 0.20.
    EXPECT_NEAR(coverage(custom), (16.02 * 16.02) / (18.0 * 18.0), 0.03);

    // Puts time between the two imports so that their modification dates can differ.
    QThread::msleep(20);
    const QString second = writePng("second.png", squareWithOpaqueCentre(64, 64));
    ASSERT_TRUE(renderer.saveCustomIcon(second));
    EXPECT_NE(renderer.customIconModificationDate(), firstDate);

    writeTestFile(home.filePath("notes.png"), "not an image");
    EXPECT_FALSE(renderer.saveCustomIcon(home.filePath("notes.png")));
    const auto rejected = logger.entries("Custom menu bar icon rejected: undecodable image");
    ASSERT_EQ(rejected.size(), 1u);
    // The entry names the refused source file, not the stored icon.
    EXPECT_EQ(rejected[0].context->value("path"), home.filePath("notes.png"));
    EXPECT_EQ(readTestFile(*renderer.customIconPath()), readTestFile(second)) << "the previous icon stays";

    renderer.removeCustomIcon();
    EXPECT_FALSE(renderer.hasCustomIcon());
    // Removing an icon that is already gone must be harmless, and the folder itself stays in
    // place.
    renderer.removeCustomIcon();
    EXPECT_TRUE(QDir(home.filePath("support/MenuBarIcon")).exists());
}

TEST_F(MenuBarIconRendererTest, FailedStoreKeepsThePreviousIcon) {
    ASSERT_TRUE(renderer.saveCustomIcon(writePng("first.png", squareWithOpaqueCentre(32, 16))));
    // Without write permission on the folder, no entry in it can be created, replaced or removed,
    // so storing the second icon has to fail.
    QFile::setPermissions(home.filePath("support/MenuBarIcon"), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved = renderer.saveCustomIcon(writePng("second.png", squareWithOpaqueCentre(32, 32)));
    // Write permission returns before any check or skip can leave the test; otherwise the
    // temporary folder could not be emptied.
    QFile::setPermissions(home.filePath("support/MenuBarIcon"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not bound by the permission bits, so the save above would succeed and prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_FALSE(saved);
    EXPECT_FALSE(logger.entriesWithPrefix("Custom menu bar icon import failed").empty());
    EXPECT_TRUE(renderer.hasCustomIcon());
}

TEST(MenuBarIconRendererNoFolderTest, WithoutApplicationSupportThereIsNoCustomIcon) {
    RecordingLogger logger;
    // A null folder means there is nowhere to keep an icon. Saving then fails without a log entry,
    // and the custom style still yields an image.
    MenuBarIconRenderer renderer{QString()};
    EXPECT_EQ(renderer.customIconPath(), std::nullopt);
    EXPECT_FALSE(renderer.hasCustomIcon());
    EXPECT_FALSE(renderer.saveCustomIcon("/nonexistent.png"));
    EXPECT_TRUE(logger.entries().empty());
    EXPECT_TRUE(renderer.statusImage(MenuBarIconStyle::custom));
}

} // namespace
