/*
 * Checks the screenshot theme's colours for both schemes, the text of its size badge and the
 * chrome drawn around a panel. Colours and text are compared straight from the functions' results,
 * row by row from tables. The chrome has to be rendered, so it is read from single pixels for
 * fill, border and shadow.
 */
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "Shared/Styles/QuorPanelChrome.h"

#include "StyleTestSupport.h"

#include <limits>

using namespace ViewRendering;
namespace Theme = QuorScreenshotTheme;

namespace {

QColor rgba(int r, int g, int b, double a = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

bool sameColour(const QColor& a, const QColor& b) {
    return distance(a, b) <= 1;
}

} // namespace

TEST(QuorScreenshotTheme, ColoursPerScheme) {
    // A row carries a pointer to the colour function, so one loop can call it for either scheme;
    // the name goes into the trace to tell which row failed.
    struct Case {
        const char* name;
        QColor (*function)(ColorScheme);
        QColor dark;
        QColor light;
    };
    const Case cases[] = {
        {"icon", Theme::icon, rgba(235, 235, 235), rgba(31, 35, 41)},
        {"iconDisabled", Theme::iconDisabled, rgba(235, 235, 235, 0.3), rgba(31, 35, 41, 0.3)},
        {"selectedIcon", Theme::selectedIcon, rgba(76, 136, 255), rgba(51, 112, 255)},
        {"selectedBackground", Theme::selectedBackground, rgba(51, 112, 255, 0.24), rgba(225, 234, 255)},
        {"hoverBackground", Theme::hoverBackground, rgba(255, 255, 255, 0.1), rgba(31, 35, 41, 0.08)},
        {"secondaryText", Theme::secondaryText, rgba(184, 184, 184), rgba(100, 106, 115)},
        {"divider", Theme::divider, rgba(255, 255, 255, 0.14), rgba(31, 35, 41, 0.12)},
        {"panelBackground", Theme::panelBackground, rgba(43, 45, 49), rgba(252, 252, 252)},
        {"panelBorder", Theme::panelBorder, rgba(255, 255, 255, 0.1), rgba(31, 35, 41, 0.08)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameColour(c.function(ColorScheme::dark), c.dark))
            << c.function(ColorScheme::dark).name(QColor::HexArgb).toStdString();
        EXPECT_TRUE(sameColour(c.function(ColorScheme::light), c.light));
        // A scheme this code does not know takes the light column.
        EXPECT_EQ(c.function(static_cast<ColorScheme>(7)), c.function(ColorScheme::light));
    }
    // The one row whose schemes differ in kind: dark is a tint of 0.24 that lets the panel show
    // through, light is a solid colour, so its alpha has to be exactly 255.
    EXPECT_EQ(Theme::selectedBackground(ColorScheme::light).alpha(), 255);
    EXPECT_TRUE(sameColour(Theme::tooltipBackground, rgba(31, 35, 41, 0.92)));
    EXPECT_EQ(Theme::brandBlueNS, Theme::brandBlue);
    EXPECT_EQ(Theme::badgeFont().pixelSize(), 12);
}

TEST(QuorScreenshotTheme, BadgeTextRoundsHalvesAwayFromZero) {
    struct Case {
        double width, height;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 2.5 gives 3 where rounding to even would give 2, and -0.5 gives -1 where rounding half up
    // would give 0. NaN becomes 0, and values beyond 64 bits stop at the limits, since converting
    // such a double to an integer directly is undefined in C++.
    const Case cases[] = {
        {1280.4, 719.5, "1280 * 720"},
        {0.5, 2.5, "1 * 3"},
        {99.49, 100.5, "99 * 101"},
        {-0.5, 0, "-1 * 0"},
        {std::nan(""), 10, "0 * 10"},
        {inf, -inf, "9223372036854775807 * -9223372036854775808"},
        {1e300, 3, "9223372036854775807 * 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Theme::badgeText(c.width, c.height), QString::fromLatin1(c.text))
            << c.width << " x " << c.height;
}

class QuorPanelChromeTest : public StyleTest {};

TEST_F(QuorPanelChromeTest, PanelsHaveTheirBackgroundBorderAndShadowInBothSchemes) {
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        auto host = std::make_unique<QWidget>();
        QPalette white = host->palette();
        // White under the panel gives the shadow a known lightness of 255 to darken, in the dark
        // scheme too.
        white.setColor(QPalette::Window, Qt::white);
        host->setPalette(white);
        host->setAutoFillBackground(true);
        host->resize(140, 110);
        auto* panel = new QWidget(host.get());
        // The panel covers x 30 to 109 and y 20 to 69, which leaves 40 rows below it for the
        // shadow to fade out within the host.
        panel->setGeometry(30, 20, 80, 50);
        quorPanelChrome(panel, Theme::panelCornerRadius, scheme);

        const QImage img = grab(*host);
        saveArtifact(img, scheme == ColorScheme::dark ? QStringLiteral("panel-chrome-dark")
                                                      : QStringLiteral("panel-chrome-light"));
        const QColor background = Theme::panelBackground(scheme);
        EXPECT_TRUE(near(img.pixelColor(70, 45), background, 1));
        // The 1 point border lies on the panel's outermost pixels, inside its bounds.
        EXPECT_TRUE(near(img.pixelColor(30, 45), blend(Theme::panelBorder(scheme), background), 3));
        EXPECT_TRUE(near(img.pixelColor(31, 45), background, 1));
        // The shadow falls 4 points down: darker below the panel than above it, and faint.
        const QColor below = img.pixelColor(70, 72);
        // Row 72 is three rows past the panel's bottom edge and row 18 two above its top. An
        // unshifted shadow would be lighter at the farther row, so the comparison proves the
        // downward shift.
        const QColor above = img.pixelColor(70, 18);
        EXPECT_LT(below.lightness(), above.lightness());
        EXPECT_LT(below.lightness(), 250);
        // The bound is 255 * 0.82 - 2 = 207.1, so with the check before it the lightness must lie
        // from 208 to 249: visible, but no stronger than black at 0.18.
        EXPECT_GT(below.lightness(), 255 * (1 - 0.18) - 2);
        EXPECT_EQ(img.pixelColor(70, 72 + 14), QColor(Qt::white)); // the shadow ends
        // This pixel is 18 columns left of the panel. It is compared exactly, without a tolerance,
        // so even a faint rest of the shadow at the side would fail.
        EXPECT_EQ(img.pixelColor(12, 45), QColor(Qt::white));
    }
}
