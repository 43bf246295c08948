/*
 * Checks how images are lined up in a row or a column for combining. The first item sets the size:
 * it stays at the origin, and the others are scaled to its height in a row or its width in a
 * column. The smart direction compares the aspect ratios of both arrangements, and the frames come
 * back in a map keyed by item id.
 */
#include "Features/Annotate/Services/CombineImagesLayout.h"

#include <gtest/gtest.h>

namespace {

const QUuid base = QUuid::fromString(u"00000000-0000-0000-0000-000000000001");
const QUuid second = QUuid::fromString(u"00000000-0000-0000-0000-000000000002");
const QUuid third = QUuid::fromString(u"00000000-0000-0000-0000-000000000003");

} // namespace

TEST(CombineImagesLayout, LaysOutRowsAndColumnsAtTheBaseSize) {
    using D = CombineImagesDirection;
    // Both have the aspect 4:3, so the second is enlarged to exactly 800 × 600 in either
    // direction. With a gap of 20 the row is 800 + 20 + 800 = 1620 wide and the column 1220 high.
    const QList<CombineImagesLayoutItem> two{{base, {800, 600}}, {second, {400, 300}}};
    struct Case {
        QList<CombineImagesLayoutItem> items;
        D requested;
        double gap;
        D resolved;
        QRectF secondFrame;
        QRectF content;
    };
    const Case cases[] = {
        // Row aspect 2.7 scores 0.693, column aspect 0.656 scores 0.722: the row wins.
        {two, D::smart, 20, D::horizontal, {820, 0, 800, 600}, {0, 0, 1620, 600}},
        {two, D::vertical, 20, D::vertical, {0, 620, 800, 600}, {0, 0, 800, 1220}},
        // A negative gap makes the images touch.
        {two, D::horizontal, -30, D::horizontal, {800, 0, 800, 600}, {0, 0, 1600, 600}},
        // A tall narrow image still joins the row, scaled to the base height.
        {{{base, {800, 600}}, {second, {100, 900}}},
         D::smart,
         0,
         D::horizontal,
         {800, 0, 600.0 / 9, 600},
         {0, 0, 800 + 600.0 / 9, 600}},
        {{{base, {800, 200}}, {second, {800, 200}}},
         D::smart,
         0,
         D::vertical,
         {0, 200, 800, 200},
         {0, 0, 800, 400}},
    };
    for (const Case& c : cases) {
        const auto r = CombineImagesLayout::layout(c.items, c.requested, c.gap);
        EXPECT_EQ(r.resolvedDirection, c.resolved);
        EXPECT_EQ(r.frames.value(base), QRectF(QPointF(0, 0), c.items.first().size));
        EXPECT_EQ(r.frames.value(second), c.secondFrame);
        EXPECT_EQ(r.contentBounds, c.content);
    }
}

TEST(CombineImagesLayout, SkipsEmptyItemsButCountsThemForTheSmartGaps) {
    const QList<CombineImagesLayoutItem> items{{base, {100, 100}}, {second, {0, 50}}, {third, {100, 100}}};
    const auto r = CombineImagesLayout::layout(items, CombineImagesDirection::horizontal, 10);
    EXPECT_FALSE(r.frames.contains(second));
    // The third image starts at 100 + 10 = 110, so the skipped item adds no second gap to the
    // frames.
    EXPECT_EQ(r.frames.value(third), QRectF(110, 0, 100, 100));
    // Two gaps of a huge negative size make the row's aspect tiny: with three items the row loses.
    EXPECT_EQ(CombineImagesLayout::resolveDirection(CombineImagesDirection::smart, items, -95),
              CombineImagesDirection::vertical);
}

TEST(CombineImagesLayout, DegenerateInput) {
    EXPECT_EQ(CombineImagesLayout::resolveDirection(CombineImagesDirection::smart, {{base, {640, 480}}}, 20),
              CombineImagesDirection::horizontal);
    const auto single = CombineImagesLayout::layout({{base, {640, 480}}}, CombineImagesDirection::smart, 20);
    EXPECT_EQ(single.contentBounds, QRectF(0, 0, 640, 480));
    for (auto requested : {CombineImagesDirection::smart, CombineImagesDirection::vertical}) {
        // The first item has no width and so gives no size to scale to. Everything is dropped,
        // even the valid second image, yet a direction is still reported: smart falls back to
        // horizontal.
        const auto r = CombineImagesLayout::layout({{base, {0, 480}}, {second, {10, 10}}}, requested, 0);
        EXPECT_TRUE(r.frames.isEmpty());
        EXPECT_EQ(r.contentBounds, QRectF());
        EXPECT_EQ(r.resolvedDirection, requested == CombineImagesDirection::vertical
                                           ? CombineImagesDirection::vertical
                                           : CombineImagesDirection::horizontal);
    }
    EXPECT_EQ(fromRaw<CombineImagesDirection>(u"vertical"), CombineImagesDirection::vertical);
    // An unknown name gives no value instead of a default direction.
    EXPECT_EQ(fromRaw<CombineImagesDirection>(u"diagonal"), std::nullopt);
}
