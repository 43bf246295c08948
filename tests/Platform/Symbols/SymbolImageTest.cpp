/*
 * Checks the symbol pictures that controls show, whether they come from an icon theme or are drawn
 * by the application. The tables list symbols by bar and the icon theme settings of several
 * desktops; the largest test renders each bar under each desktop and compares the pictures pixel
 * by pixel. The others check theme lookup, tint, size and centring. Icon theme settings belong to
 * the whole process, so the test that changes them puts them back at its end for those that
 * follow.
 */
#include "Platform/Symbols/SymbolImage.h"

#include "support/ViewRendering.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>

#include <vector>

namespace {

// Alpha above 40 of 255 counts as ink, which leaves out the faintest antialiased edges.
int inkPixels(const QImage& image) {
    return ViewRendering::countPixels(image, image.rect(), [](const QColor& c) { return c.alpha() > 40; });
}

// Every inked pixel carries the tint: symbols are template images.
bool onlyTint(const QImage& image, const QColor& tint) {
    // Colours are compared in straight alpha, because premultiplied ones darken with transparency.
    // Only nearly opaque pixels (alpha above 200) are judged, so a blank image passes too; callers
    // pair this with an ink count.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    return ViewRendering::countPixels(straight, straight.rect(), [&](const QColor& c) {
               return c.alpha() > 200 && !ViewRendering::near(QColor(c.red(), c.green(), c.blue()), tint, 12);
           }) == 0;
}

// A symbol added here must have an icon name and be found in the theme, or the Breeze test fails.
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

// The symbols the tool bars and sidebars show, a bar a row: each control its own picture.
struct Bar {
    const char* name;
    std::vector<const char*> symbols;
};
// Symbols must differ within a bar but may recur in another one, as "info.circle" does. The order
// sets the column on the saved sheet, which has room for 16 symbols a row; the first bar fills it.
const Bar kBars[] = {
    {"annotation tools",
     {"cursorarrow", "crop", "rectangle", "rectangle.fill", "oval", "arrow.up.right", "line.diagonal",
      "textformat", "highlighter", "mosaic", "flashlight.on.fill", "number.circle", "seal", "pencil",
      "cube.transparent", "tag"}},
    {"annotation bar",
     {"rectangle.on.rectangle", "rotate.left", "rotate.right", "wand.and.stars", "arrow.uturn.backward",
      "arrow.uturn.forward", "photo.badge.plus"}},
    {"settings sidebar",
     {"gearshape", "menubar.rectangle", "camera", "pencil.and.scribble", "square.stack",
      "clock.arrow.circlepath", "keyboard", "lock.shield", "icloud", "slider.horizontal.3", "info.circle"}},
    {"video editor bar",
     {"arrow.uturn.backward", "arrow.uturn.forward", "rectangle.on.rectangle", "folder", "info.circle",
      "pencil", "sidebar.right"}},
};

// The icon themes Qt names on each desktop: its GNOME theme serves GNOME, XFCE, MATE, Cinnamon and
// LXDE alike; on XFCE the user's theme ("elementary-xfce" here, a fixture with one picture for every
// name) comes first.
struct Desktop {
    const char* name;
    const char* theme;
    const char* fallback;
};
// The first entry is the reference: its pictures are stored, and those of the later desktops are
// compared with them.
const Desktop kDesktops[] = {{"no desktop named", "hicolor", ""},
                             {"GNOME", "Adwaita", "gnome"},
                             {"KDE", "breeze", "hicolor"},
                             {"XFCE", "elementary-xfce", "Adwaita"}};

// A theme with the same square for every icon name of the bars.
void writeOneSquareTheme(const QString& root) {
    // The folder name is what QIcon::setThemeName looks up, so it must match the theme named in
    // kDesktops.
    const QDir theme(QDir(root).filePath(QStringLiteral("elementary-xfce")));
    ASSERT_TRUE(QDir().mkpath(theme.filePath(QStringLiteral("actions/32"))));
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The Directories entry must name the folder the pictures are saved in, and its section gives
    // their size.
    index.write("[Icon Theme]\nName=elementary-xfce\nInherits=Adwaita\nDirectories=actions/32\n\n"
                "[actions/32]\nSize=32\nType=Fixed\n");
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::black);
    for (const Bar& bar : kBars)
        for (const char* symbol : bar.symbols)
            square.save(theme.filePath(
                QStringLiteral("actions/32/%1.png").arg(SymbolImage::iconName(QString::fromLatin1(symbol)))));
}

} // namespace

// Every bar's symbols through the application's own lookup, whatever icon theme the desktop names:
// the same picture on every desktop, never the placeholder ring, and no two controls of a bar alike.
TEST(SymbolImage, EveryBarShowsItsOwnPicturesWhateverThemeTheDesktopNames) {
    QTemporaryDir icons;
    writeOneSquareTheme(icons.path());
    // Saved here and restored after the loop.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    // The fixture's folder goes in front of the usual paths, so its theme is found before an
    // installed one of the same name.
    QIcon::setThemeSearchPaths(QStringList{icons.path()} + paths);
    // An unknown name yields the placeholder. It is drawn with the size, tint and pixel ratio used
    // below, since images of different sizes would differ anyway and the comparison would prove
    // nothing.
    const QImage ring = SymbolImage::drawnImage(u"no.such.symbol", 16, Qt::black, 2.0);
    // Keyed by symbol name and kept across desktops, so a symbol shared by two bars is also
    // compared with itself within one desktop.
    QHash<QString, QImage> first;
    for (const Desktop& desktop : kDesktops) {
        SCOPED_TRACE(desktop.name);
        QIcon::setThemeName(QString::fromLatin1(desktop.theme));
        QIcon::setFallbackThemeName(QString::fromLatin1(desktop.fallback));
        QImage sheet(16 * 32, int(std::size(kBars)) * 32, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter sheetPainter(&sheet);
        for (int b = 0; b < int(std::size(kBars)); ++b) {
            const Bar& bar = kBars[b];
            SCOPED_TRACE(bar.name);
            QList<QImage> shown;
            for (const char* symbol : bar.symbols) {
                SCOPED_TRACE(symbol);
                const QString name = QString::fromLatin1(symbol);
                ASSERT_TRUE(SymbolImage::isKnown(name));
                const QImage picture = SymbolImage::image(name, 16, Qt::black, 2.0);
                sheetPainter.drawImage(QPoint(int(shown.size()) * 32, b * 32), picture);
                EXPECT_NE(picture, ring) << "the placeholder ring";
                // Each picture is compared with those before it in the bar, which makes 120 pairs
                // for the 16 annotation tools.
                for (const QImage& other : shown)
                    EXPECT_NE(picture, other) << "two controls of the bar alike";
                shown << picture;
                if (const auto seen = first.constFind(name); seen != first.cend())
                    EXPECT_EQ(picture, *seen) << "another picture than on " << kDesktops[0].name;
                else
                    first.insert(name, picture);
            }
        }
        // Painting must end before the sheet is saved.
        sheetPainter.end();
        ViewRendering::saveArtifact(sheet,
                                    QStringLiteral("symbol-bars-%1").arg(QString::fromLatin1(desktop.name)));
        // This count is only printed: how many symbols come from the theme may vary without
        // failing the test.
        int found = 0;
        const QStringList all = SymbolImage::names();
        for (const QString& name : all)
            found += SymbolImage::source(name) == SymbolImage::Source::theme;
        std::printf("%s: %d of %d symbols from Breeze, the rest drawn\n", desktop.name, found,
                    int(all.size()));
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
}

TEST(SymbolImage, EverySymbolInUseMapsToAFreedesktopIconThatBreezeHas) {
    for (const char* symbol : kSymbolsInUse) {
        SCOPED_TRACE(symbol);
        const QString name = SymbolImage::iconName(QString::fromLatin1(symbol));
        // An empty name means the symbol has no theme counterpart.
        ASSERT_FALSE(name.isEmpty());
        // Breeze is the fallback theme (breeze-icon-theme is installed with the application).
        EXPECT_EQ(SymbolImage::source(QString::fromLatin1(symbol)), SymbolImage::Source::theme);
        EXPECT_FALSE(SymbolImage::themedIcon(QString::fromLatin1(symbol)).isNull());
    }
}

TEST(SymbolImage, ImagesAreNeverBlankAndTakeTheTint) {
    const QColor tint(255, 149, 0);
    // The unknown symbol takes part as well: its placeholder needs ink and tint like the others.
    for (const char* symbol : {"exclamationmark.circle.fill", "info.circle", "no.such.symbol"}) {
        SCOPED_TRACE(symbol);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage img = SymbolImage::image(QString::fromLatin1(symbol), 16, tint, dpr);
            EXPECT_EQ(img.size(), QSize(qRound(16 * dpr), qRound(16 * dpr)));
            EXPECT_DOUBLE_EQ(img.devicePixelRatio(), dpr);
            // The threshold grows with the pixel area: 12 of 256 pixels at ratio 1 and 48 of 1024
            // at ratio 2, the same share.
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
        // Precondition for the comparison with image() below: only where the theme supplies an
        // icon does a different picture show that the theme was ignored.
        ASSERT_EQ(SymbolImage::source(name), SymbolImage::Source::theme);
        const QImage drawn = SymbolImage::drawnImage(name, 17, tint, 2.0);
        // 17 points at a ratio of 2 make 34 pixels.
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
    // A new QImage holds undefined pixels, which would otherwise count as ink.
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        SymbolImage::paint(p, QRectF(0, 0, 40, 20), u"info.circle", Qt::black);
    }
    const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
    const QRect ink = ViewRendering::inkBounds(straight, Qt::transparent, 40);
    ASSERT_FALSE(ink.isEmpty());
    // The largest square that fits the 40 x 20 rect has a side of 20 and, when centred, covers
    // columns 10 to 29. Ink outside them means a stretched or shifted symbol.
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.right(), 29);
    // QRect::center() is a whole number, so exactly centred ink reports 19; the tolerance admits
    // 18 to 21.
    EXPECT_NEAR(ink.center().x(), 19.5, 1.5);
    ViewRendering::saveArtifact(canvas, QStringLiteral("symbol-info-circle"));
}

TEST(SymbolImage, SymbolSidesFollowTheTextSize) {
    // Both pairs keep the ratio of 8 to 7 between symbol side and font size.
    EXPECT_EQ(SymbolImage::sideForFontSize(14), 16);
    EXPECT_EQ(SymbolImage::sideForFontSize(7), 8);
}
