#include "Platform/Symbols/SymbolImage.h"

#include "support/ViewRendering.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

int inkPixels(const QImage& image) {
    return ViewRendering::countPixels(image, image.rect(), [](const QColor& c) { return c.alpha() > 40; });
}

// Every inked pixel carries the tint: symbols are template images.
bool onlyTint(const QImage& image, const QColor& tint) {
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    return ViewRendering::countPixels(straight, straight.rect(), [&](const QColor& c) {
               return c.alpha() > 200 && !ViewRendering::near(QColor(c.red(), c.green(), c.blue()), tint, 12);
           }) == 0;
}

const char* const kSymbolsInUse[] = {"exclamationmark.circle.fill",
                                     "info.circle",
                                     "viewfinder",
                                     "scissors",
                                     "camera.viewfinder",
                                     "camera.fill",
                                     "photo.on.rectangle",
                                     "stop.circle.fill",
                                     "pause.fill",
                                     "play.fill",
                                     "lock.shield",
                                     "sparkles",
                                     "gear",
                                     "power",
                                     "plus.magnifyingglass",
                                     "camera.metering.center.weighted"};

} // namespace

TEST(SymbolImage, EverySymbolInUseMapsToAFreedesktopIconThatBreezeHas) {
    for (const char* symbol : kSymbolsInUse) {
        SCOPED_TRACE(symbol);
        const QString name = SymbolImage::iconName(QString::fromLatin1(symbol));
        ASSERT_FALSE(name.isEmpty());
        // Breeze is the fallback theme (breeze-icon-theme is installed with the application).
        EXPECT_EQ(SymbolImage::source(QString::fromLatin1(symbol)), SymbolImage::Source::theme);
        EXPECT_FALSE(SymbolImage::themedIcon(QString::fromLatin1(symbol)).isNull());
    }
}

TEST(SymbolImage, ImagesAreNeverBlankAndTakeTheTint) {
    const QColor tint(255, 149, 0);
    for (const char* symbol : {"exclamationmark.circle.fill", "info.circle", "no.such.symbol"}) {
        SCOPED_TRACE(symbol);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage img = SymbolImage::image(QString::fromLatin1(symbol), 16, tint, dpr);
            EXPECT_EQ(img.size(), QSize(qRound(16 * dpr), qRound(16 * dpr)));
            EXPECT_DOUBLE_EQ(img.devicePixelRatio(), dpr);
            EXPECT_GT(inkPixels(img), 12 * dpr * dpr);
            EXPECT_TRUE(onlyTint(img, tint));
        }
    }
    EXPECT_FALSE(SymbolImage::isKnown(u"no.such.symbol"));
    EXPECT_EQ(SymbolImage::source(u"no.such.symbol"), SymbolImage::Source::drawn);
}

// The tray icon styles are our own artwork: the drawn glyph even where the theme has an icon.
TEST(SymbolImage, DrawnImagesIgnoreTheIconTheme) {
    const QColor tint(255, 149, 0);
    for (const char* symbol : {"viewfinder", "scissors", "stop.circle.fill", "photo.on.rectangle",
                               "plus.magnifyingglass", "camera.metering.center.weighted"}) {
        SCOPED_TRACE(symbol);
        const QString name = QString::fromLatin1(symbol);
        ASSERT_EQ(SymbolImage::source(name), SymbolImage::Source::theme);
        const QImage drawn = SymbolImage::drawnImage(name, 17, tint, 2.0);
        EXPECT_EQ(drawn.size(), QSize(34, 34));
        EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), 2.0);
        EXPECT_GT(inkPixels(drawn), 40);
        EXPECT_TRUE(onlyTint(drawn, tint));
        EXPECT_NE(drawn, SymbolImage::image(name, 17, tint, 2.0));
        EXPECT_NE(drawn, SymbolImage::drawnImage(u"no.such.symbol", 17, tint, 2.0)) << "a glyph of its own";
    }
    for (const char* symbol : {"plus.magnifyingglass", "camera.metering.center.weighted"})
        ViewRendering::saveArtifact(SymbolImage::drawnImage(QString::fromLatin1(symbol), 17, Qt::black, 4.0),
                                    QStringLiteral("symbol-%1-drawn").arg(QString::fromLatin1(symbol)));
    ViewRendering::saveArtifact(SymbolImage::drawnImage(u"scissors", 17, Qt::black, 4.0),
                                QStringLiteral("symbol-scissors-drawn"));
}

TEST(SymbolImage, PaintCentresTheSymbolInItsRect) {
    QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        SymbolImage::paint(p, QRectF(0, 0, 40, 20), u"info.circle", Qt::black);
    }
    const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
    const QRect ink = ViewRendering::inkBounds(straight, Qt::transparent, 40);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.right(), 29);
    EXPECT_NEAR(ink.center().x(), 19.5, 1.5);
    ViewRendering::saveArtifact(canvas, QStringLiteral("symbol-info-circle"));
}

TEST(SymbolImage, SymbolSidesFollowTheTextSize) {
    EXPECT_EQ(SymbolImage::sideForFontSize(14), 16);
    EXPECT_EQ(SymbolImage::sideForFontSize(7), 8);
}
