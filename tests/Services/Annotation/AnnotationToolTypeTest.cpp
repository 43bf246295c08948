/*
 * Pins down the annotation tool list: its order and raw texts, the default shortcuts, the flags
 * for the quick properties bar and the names shown to the user. Several loops run over allCases,
 * so a new tool is checked there as soon as it joins that list.
 */
#include "Services/Annotation/AnnotationToolType.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QSet>

ZR_TESTS_IN_ENGLISH();

using T = AnnotationToolType;

TEST(AnnotationToolType, CasesAndRawTextsRoundTripExactly) {
    const auto& all = allCases<T>();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all.front(), T::selection);
    EXPECT_EQ(all.back(), T::tag);
    for (T tool : all)
        EXPECT_EQ(fromRaw<T>(toRaw(tool)), tool);
    // Raw texts match exactly: neither another spelling nor a capital letter is accepted.
    EXPECT_EQ(fromRaw<T>(u"filledRectangle"), T::filledRectangle);
    EXPECT_EQ(fromRaw<T>(u"filled-rectangle"), std::nullopt);
    EXPECT_EQ(fromRaw<T>(u"Rectangle"), std::nullopt);
    EXPECT_EQ(inlineAnnotateTools.size(), 11u);
}

TEST(AnnotationToolType, DefaultShortcutsAreDistinct) {
    QSet<QChar> seen;
    // A set drops duplicates, so two tools sharing a key would leave 15 entries.
    for (T tool : allCases<T>())
        seen.insert(defaultShortcut(tool));
    EXPECT_EQ(seen.size(), 16);
    EXPECT_EQ(defaultShortcut(T::tag), u'g');
    EXPECT_EQ(defaultShortcut(T::counter), u'n');
    EXPECT_EQ(defaultShortcut(T::spotlight), u's');
}

TEST(AnnotationToolType, QuickBarFlagsOfTheToolsThatDifferFromTheirNeighbours) {
    EXPECT_TRUE(supportsQuickStrokeColor(T::text));
    EXPECT_TRUE(supportsQuickCornerRadius(T::text));
    EXPECT_FALSE(supportsQuickStrokeWidth(T::text));
    EXPECT_TRUE(supportsQuickStrokeWidth(T::blur));
    EXPECT_FALSE(supportsQuickStrokeColor(T::blur));
    EXPECT_TRUE(supportsQuickPropertiesBar(T::tag));
    // The tag tool has the bar although none of these five controls applies to it.
    for (auto flag : {supportsQuickStrokeColor, supportsQuickStrokeWidth, supportsQuickCornerRadius,
                      supportsQuickLineStyle, supportsQuickFillColor})
        EXPECT_FALSE(flag(T::tag));
    for (T tool : allCases<T>())
        EXPECT_FALSE(supportsQuickFillColor(tool));
    EXPECT_TRUE(requiresDragToCreateAnnotation(T::watermark));
    EXPECT_FALSE(requiresDragToCreateAnnotation(T::pencil));
}

TEST(AnnotationToolType, DisplayNamesComeFromTheirKeys) {
    EXPECT_EQ(displayName(T::filledRectangle), QStringLiteral("Filled Rectangle"));
    EXPECT_EQ(displayName(T::tag), QStringLiteral("Tag"));
    EXPECT_EQ(icon(T::blur), QStringLiteral("mosaic"));
}
