/*
 * Renders status badges on a plain window background and judges them by their pixels: sizes, fill,
 * outline, and how much of an area is drawn in the tint. The render helper hosts a badge and grabs
 * it, and inked counts the strongly tinted pixels, which separates text and symbol from the pale
 * fill. Where a part must have no influence, two badges that differ in that part alone are
 * rendered and compared as whole images.
 */
#include "Shared/Components/StatusBadge.h"

#include "Shared/Styles/DesignTokens.h"
#include "support/ViewRendering.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace ViewRendering;

namespace {

const QColor kOrange(255, 149, 0);
const QColor kWindow(239, 239, 239);

class StatusBadgeTest : public ::testing::Test {
protected:
    // Lives as long as the fixture, so the palette is in place for every render in a test.
    ScopedTestPalette palette;

    // The badge at its own size on a window background.
    static QImage render(StatusBadge& badge, std::optional<int> width = std::nullopt) {
        QWidget host;
        host.setAutoFillBackground(true);
        badge.setParent(&host);
        // A given width replaces the preferred one, while the height still comes from the size
        // hint.
        badge.resize(width ? QSize(*width, badge.sizeHint().height()) : badge.sizeHint());
        host.resize(badge.size());
        QImage img = grab(host);
        // The badge belongs to the caller. It has to leave the host before the host is destroyed,
        // because a widget deletes its children.
        badge.setParent(nullptr);
        return img;
    }

    // Pixels drawn in the tint itself (text and symbol), not the faint fill.
    static int inked(const QImage& img, const QRect& area, const QColor& tint = kOrange) {
        // The tolerance of 70 leaves out the fill: orange at 0.12 over the window gives about
        // (241, 228, 210), whose blue is 210 away from the tint's 0.
        return countPixels(img, area, [&](const QColor& c) { return near(c, tint, 70); });
    }
};

} // namespace

TEST_F(StatusBadgeTest, TheRequiredPillShowsAnOrangeSymbolAndLabelInAFaintCapsule) {
    StatusBadge badge(QStringLiteral("Required"), QStringLiteral("exclamationmark.circle.fill"), kOrange);
    EXPECT_EQ(badge.configuration().style, StatusBadge::Style::pill());
    const QImage img = render(badge);
    saveArtifact(img, QStringLiteral("status-badge-required"));

    // A small pill: one caption line with 4 points above and below, wider than it is tall.
    EXPECT_GE(img.height(), 19);
    EXPECT_LE(img.height(), 24);
    EXPECT_GT(img.width(), 3 * img.height());
    EXPECT_LT(img.width(), 100);
    EXPECT_EQ(badge.sizeHint(), img.size());

    const int mid = img.height() / 2;
    // The fill: the tint at 0.12 over the window; the capsule's ends are round.
    EXPECT_TRUE(near(img.pixelColor(4, mid), blend(withOpacity(kOrange, 0.12), kWindow), 4));
    // The corner pixel lies outside the rounded end and shows the window.
    EXPECT_TRUE(near(img.pixelColor(0, 0), kWindow, 6));
    // The outline, a little stronger than the fill, at the edge.
    const QColor edge = img.pixelColor(img.width() / 2, 0);
    // Orange has no blue and the window has 239, so less blue means more tint: the edge is
    // stronger than the fill two pixels below.
    EXPECT_LT(edge.blue(), img.pixelColor(img.width() / 2, 2).blue());

    // The symbol sits 8 points in, the label 5 points after it.
    EXPECT_GT(inked(img, QRect(8, 0, 11, img.height())), 4);
    EXPECT_EQ(inked(img, QRect(0, 0, 7, img.height())), 0);
    // The area starts at 24 and ends 8 points before the right edge, hence the width less 32.
    EXPECT_GT(inked(img, QRect(24, 0, img.width() - 32, img.height())), 40);
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Required"));
}

TEST_F(StatusBadgeTest, ProgressReplacesTheSymbol) {
    StatusBadge withSymbol(QStringLiteral("Syncing"), QStringLiteral("exclamationmark.circle.fill"), kOrange,
                           StatusBadge::Style::pill(), true);
    StatusBadge withoutSymbol(QStringLiteral("Syncing"), std::nullopt, kOrange, StatusBadge::Style::pill(),
                              true);
    StatusBadge symbolOnly(QStringLiteral("Syncing"), QStringLiteral("exclamationmark.circle.fill"), kOrange);
    const QImage spinning = render(withSymbol);
    saveArtifact(spinning, QStringLiteral("status-badge-progress"));
    // Equal images show that the symbol is not drawn at all while progress is on. The comparison
    // with symbolOnly rules out that progress is simply ignored.
    EXPECT_EQ(spinning, render(withoutSymbol));
    EXPECT_NE(spinning, render(symbolOnly));
    EXPECT_GT(inked(spinning, QRect(8, 0, 12, spinning.height())), 6);
}

TEST_F(StatusBadgeTest, WithoutSymbolTheLabelStartsAtThePadding) {
    StatusBadge badge(QStringLiteral("Idle"), std::nullopt, kOrange);
    const QImage img = render(badge);
    saveArtifact(img, QStringLiteral("status-badge-label-only"));
    const QRect text = inkBounds(img, blend(withOpacity(kOrange, 0.12), kWindow), 90);
    // The edges of an empty rectangle mean nothing, so the test stops here if no text was found.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 8);
    // The padding is 8; the two extra pixels leave room for the blank space before a glyph.
    EXPECT_LE(text.left(), 10);
    EXPECT_GE(img.width() - 1 - text.right(), 7);
}

TEST_F(StatusBadgeTest, ALongLabelStaysOnOneLineAndIsCut) {
    StatusBadge shortBadge(QStringLiteral("Synced"), QStringLiteral("exclamationmark.circle.fill"), kOrange);
    StatusBadge longBadge(QStringLiteral("Synchronising the configuration file with the cloud"),
                          QStringLiteral("exclamationmark.circle.fill"), kOrange);
    // The full label must need more than 90 points, otherwise the render below would cut nothing.
    ASSERT_GT(longBadge.sizeHint().width(), 90);
    EXPECT_LT(longBadge.minimumSizeHint().width(), 90);
    const QImage img = render(longBadge, 90);
    saveArtifact(img, QStringLiteral("status-badge-truncated"));
    // The same height as a short badge means that the narrow width did not wrap the label to a
    // second line.
    EXPECT_EQ(img.height(), render(shortBadge).height());
    // The text ends before the right padding.
    EXPECT_EQ(inked(img, QRect(90 - 7, 0, 7, img.height())), 0);
    EXPECT_GT(inked(img, QRect(24, 0, 50, img.height())), 30);
}

TEST_F(StatusBadgeTest, ACircleShowsItsSymbolButNeverItsLabel) {
    const QColor green(52, 199, 89);
    StatusBadge a(QStringLiteral("A"), QStringLiteral("exclamationmark.circle.fill"), green,
                  StatusBadge::Style::circle(20));
    StatusBadge b(QStringLiteral("A much longer label"), QStringLiteral("exclamationmark.circle.fill"), green,
                  StatusBadge::Style::circle(20));
    const QImage img = render(a);
    saveArtifact(img, QStringLiteral("status-badge-circle"));
    EXPECT_EQ(img.size(), QSize(20, 20));
    // The two differ in nothing but their labels, so equal images show that the label is not
    // drawn; it still reaches screen readers as the accessible name.
    EXPECT_EQ(img, render(b));
    EXPECT_EQ(b.accessibleName(), QStringLiteral("A much longer label"));
    EXPECT_TRUE(near(img.pixelColor(3, 10), blend(withOpacity(green, 0.14), kWindow), 4));
    EXPECT_GT(inked(img, QRect(5, 5, 10, 10), green), 4);

    // Neither symbol nor progress: only the fill and the outline.
    StatusBadge empty(QStringLiteral("A"), std::nullopt, green, StatusBadge::Style::circle(20));
    EXPECT_EQ(inked(render(empty), QRect(5, 5, 10, 10), green), 0);
}
