// The card stack shows the desktop around its cards, under a compositor and without one, and when
// a compositor starts or stops while a card is shown.
#include "EditorProcessSupport.h"

#include "Features/QuickAccess/Components/QuickAccessPanel.h"
#include "support/TestWallpaper.h"

#include <gtest/gtest.h>

namespace {

class QuickAccessCompositing : public EditorProcess {
protected:
    // The height of the stack's one card's strip, at the bottom of its rectangle.
    static int stripHeight(const QImage& panel) {
        return int(std::ceil(QuickAccessPanel::interactiveContentHeight(1, 1.0, panel.height())));
    }
    // The stack's rectangle outside its one card's strip, as the screen shows it.
    static QImage besideTheCard(const QImage& panel) {
        return panel.copy(0, 0, panel.width(), panel.height() - stripHeight(panel))
            .convertToFormat(QImage::Format_RGB32);
    }
    // Without a compositor the card lies on the dark panel, not on black (the capture the card
    // shows is of the wallpaper, with no black in it either): until its strip has no black pixel.
    static ::testing::AssertionResult noBlackAroundTheCard(const char* when) {
        QImage strip;
        int black = 0;
        const auto look = [&] {
            const QImage panel = screenAt(cardPanel());
            strip = panel.copy(0, panel.height() - stripHeight(panel), panel.width(), stripHeight(panel))
                        .convertToFormat(QImage::Format_RGB32);
            black = 0;
            for (int y = 0; y < strip.height(); ++y)
                for (int x = 0; x < strip.width(); ++x)
                    black += (strip.pixel(x, y) & 0xffffff) == 0;
            return black == 0;
        };
        if (waitUntil(look, 5000))
            return ::testing::AssertionSuccess();
        const QString path = QDir::temp().filePath(QStringLiteral("strip-%1.png").arg(QLatin1String(when)));
        strip.save(path);
        return ::testing::AssertionFailure()
               << when << ": " << black << " pixels of the card's strip are black (" << path.toStdString()
               << ")";
    }
    static QImage screenAt(const QRect& r) {
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    }
    // Until the screen shows the wallpaper all around the card; what it showed last otherwise.
    static ::testing::AssertionResult showsDesktopBesideTheCard(QRgb wallpaper, const char* when) {
        QImage seen;
        const auto differing = [&] {
            int n = 0;
            for (int y = 0; y < seen.height(); ++y)
                for (int x = 0; x < seen.width(); ++x)
                    n += (seen.pixel(x, y) & 0xffffff) != (wallpaper & 0xffffff);
            return n;
        };
        if (waitUntil(
                [&] {
                    seen = besideTheCard(screenAt(cardPanel()));
                    return differing() == 0;
                },
                5000))
            return ::testing::AssertionSuccess();
        const QString path = QDir::temp().filePath(QStringLiteral("stack-%1.png").arg(QLatin1String(when)));
        seen.save(path);
        return ::testing::AssertionFailure()
               << when << ": " << differing() << " pixels of " << seen.width() * seen.height()
               << " beside the card are not the desktop's (" << path.toStdString() << ")";
    }
};

// Started bare or under xcompmgr; the compositor then starts or stops while the card is shown,
// and comes back or goes again.
TEST_P(QuickAccessCompositing, TheStackShowsTheDesktopAroundItsCard) {
    // A wallpaper as desktops set one, which the compositor paints too.
    const QRgb wallpaper = qRgb(0x3a, 0x6e, 0xa5);
    TestWallpaper background{QColor(wallpaper)};
    ASSERT_TRUE(background.isSet());
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_FALSE(captureToCard().isEmpty()) << logText(home).toStdString();
    ASSERT_TRUE(showsDesktopBesideTheCard(wallpaper, GetParam() ? "composited" : "bare"));
    if (!GetParam()) {
        EXPECT_TRUE(noBlackAroundTheCard("bare"));
    }

    for (const char* when : {"after the compositor changed", "after it changed back"}) {
        SCOPED_TRACE(when);
        if (compositor) {
            compositor.reset();
        } else {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
        }
        ASSERT_TRUE(
            showsDesktopBesideTheCard(wallpaper, compositor ? "compositor started" : "compositor stopped"));
        if (!compositor) {
            EXPECT_TRUE(noBlackAroundTheCard("compositor-stopped"));
        }
        ASSERT_EQ(app.state(), QProcess::Running);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, QuickAccessCompositing, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });

} // namespace
