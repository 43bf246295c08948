/*
 * Checks canvas sizes against cases worked by hand, then the names that depend on orientation and
 * the raw strings that match no option.
 */
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/GradientPreset.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

ZR_TESTS_IN_ENGLISH();

TEST(AspectRatioOption, CanvasSizeGrowsThePaddedImageToTheRatio) {
    using A = AspectRatioOption;
    const auto h = AspectRatioOrientation::horizontal, v = AspectRatioOrientation::vertical;
    struct Case {
        A option;
        QSizeF image;
        double padding, space;
        AspectRatioOrientation orientation;
        QSizeF expected;
    };
    // Padding counts twice on each axis and space once, negatives count as zero, and then one side
    // grows to reach the ratio. With padding 20, 200x100 becomes 240x140: square raises the height
    // to 240, while automatic keeps the image's 2:1 and widens to 280.
    const Case cases[] = {
        {A::free, {0, 0}, 0, 0, h, {1, 1}},
        {A::square, {200, 100}, 20, 0, h, {240, 240}},
        {A::ratio16x9, {200, 100}, 20, 0, v, {240, 240 / 0.5625}},
        {A::automatic, {200, 100}, 20, 0, h, {280, 140}},
        {A::ratio16x9, {100, 300}, 0, 0, h, {300 * 16.0 / 9.0, 300}},
        {A::free, {100, 50}, -5, -40, h, {100, 50}},
        {A::automatic, {0, 0}, 0, 0, h, {1, 1}},
        {A::free, {100, 50}, 10, 40, h, {160, 110}},
    };
    for (const Case& c : cases) {
        const QSizeF size = canvasSize(c.option, c.image, c.padding, c.space, c.orientation);
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-9) << toRaw(c.option).toStdString();
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-9) << toRaw(c.option).toStdString();
    }
    // An image without width has no ratio to keep.
    EXPECT_FALSE(targetRatio(A::automatic, {0, 10}, h));
    EXPECT_EQ(effectiveDisplayName(A::square, v), QStringLiteral("1:1"));
    EXPECT_EQ(effectiveDisplayName(A::ratio16x9, v), QStringLiteral("9:16"));
    EXPECT_EQ(effectiveDisplayName(A::automatic, v), QStringLiteral("Original"));
    EXPECT_EQ(fromRaw<A>(u"16:10"), std::nullopt);
    EXPECT_EQ(fromRaw<GradientPreset>(u"PinkOrange"), std::nullopt);
}
