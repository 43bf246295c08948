/*
 * Tests how recognized lines become one text: they are first sorted into reading order, then
 * grouped into paragraphs by their gaps, and each paragraph is either joined into running text or
 * keeps its line breaks. Boxes are given as fractions of the image with y growing upwards, so a
 * higher y comes first. The layout helper runs both steps in that order.
 */
#include "Services/Media/OCR/OCRTextLayout.h"

#include <gtest/gtest.h>

using namespace OCRTextLayout;

namespace {

// A line whose box has its lower-left corner at (x, y), y upwards.
OCRTextLine line(const char* text, double x, double y, double width, double height = 0.05) {
    // The default height of 0.05 sets the scale for the gaps in the tables below.
    return OCRTextLine{QString::fromUtf8(text), 0.9f, QRectF(x, y, width, height)};
}

OCRRequest layoutRequest(std::optional<QString> language = std::nullopt) {
    return OCRRequest(QImage(), std::move(language), OCRContentType::interfaceText);
}

QString layout(const QList<OCRTextLine>& lines, std::optional<QString> language = std::nullopt) {
    // Formatting expects sorted lines, so sorting always comes first here.
    return formatText(sortLinesForReadingOrder(lines), layoutRequest(std::move(language)));
}

} // namespace

TEST(OCRTextLayoutTest, ReadingOrder) {
    // Centres 0.02 apart: one row, left to right.
    auto sorted = sortLinesForReadingOrder({line("B", 0.5, 0.50, 0.1), line("A", 0.1, 0.52, 0.1)});
    EXPECT_EQ(sorted[0].text, "A");
    // 0.04 apart: the higher one first, whatever its x.
    sorted = sortLinesForReadingOrder({line("low", 0.1, 0.50, 0.1), line("high", 0.6, 0.54, 0.1)});
    EXPECT_EQ(sorted[0].text, "high");
}

TEST(OCRTextLayoutTest, ParagraphsAndReflow) {
    struct Case {
        const char* name;
        QList<OCRTextLine> lines;
        std::optional<QString> language;
        const char* text;
    };
    const auto ja = QStringLiteral("ja");
    // Steps of 0.06 leave a gap of 0.01 between lines of height 0.05, which keeps a paragraph
    // together; Title and Body are 0.15 apart, three line heights, and split. Within a paragraph,
    // a few narrow lines look like a list and keep their breaks, while wide or numerous ones are
    // joined. Japanese lines of width 0.3 already join, without a space.
    const Case cases[] = {
        {"single line trimmed", {line("  Save  ", 0.1, 0.5, 0.2)}, {}, "Save"},
        {"gap splits paragraphs",
         {line("Title", 0.1, 0.8, 0.2), line("Body", 0.1, 0.6, 0.2)},
         {},
         "Title\n\nBody"},
        {"three narrow lines keep breaks",
         {line("Open", 0.1, 0.8, 0.2), line("Save", 0.1, 0.74, 0.2), line("Close", 0.1, 0.68, 0.2)},
         {},
         "Open\nSave\nClose"},
        {"five narrow lines join",
         {line("a", 0.1, 0.8, 0.2), line("b", 0.1, 0.74, 0.2), line("c", 0.1, 0.68, 0.2),
          line("d", 0.1, 0.62, 0.2), line("e", 0.1, 0.56, 0.2)},
         {},
         "a b c d e"},
        {"wide prose joins",
         {line("The quick brown", 0.1, 0.8, 0.5), line("fox jumps", 0.1, 0.74, 0.4)},
         {},
         "The quick brown fox jumps"},
        {"hyphenated word joins",
         {line("recogni-", 0.1, 0.8, 0.5), line("tion works", 0.1, 0.74, 0.4)},
         {},
         "recognition works"},
        {"leading punctuation sticks",
         {line("Hello", 0.1, 0.8, 0.5), line(", world", 0.1, 0.74, 0.5), line(") end", 0.1, 0.68, 0.5)},
         {},
         "Hello, world) end"},
        {"one row in three boxes",
         {line("File", 0.1, 0.5, 0.05), line("Edit", 0.2, 0.5, 0.05), line("View", 0.3, 0.5, 0.05)},
         {},
         "File Edit View"},
        {"japanese wide lines join without space",
         {line("画面を選択して", 0.1, 0.8, 0.3), line("書き出し", 0.1, 0.74, 0.3)},
         ja,
         "画面を選択して書き出し"},
        {"japanese two narrow lines keep break",
         {line("設定", 0.1, 0.8, 0.1), line("画面", 0.1, 0.74, 0.1)},
         ja,
         "設定\n画面"},
        {"cjk keeps hyphen", {line("画面-", 0.1, 0.8, 0.3), line("選択", 0.1, 0.74, 0.3)}, ja, "画面-選択"},
        {"white space only", {line("  ", 0.1, 0.8, 0.3), line(" ", 0.1, 0.5, 0.3)}, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout(c.lines, c.language), QString::fromUtf8(c.text)) << c.name;
}

TEST(OCRTextLayoutTest, SingleVisualRowNeedsTwoLinesWithHeight) {
    EXPECT_FALSE(isSingleVisualRow({line("a", 0, 0.5, 0.1)}));
    // Boxes without height give no measure for what counts as the same row.
    EXPECT_FALSE(isSingleVisualRow({line("a", 0, 0.5, 0.1, 0), line("b", 0.2, 0.5, 0.1, 0)}));
    // Centres 0.01 apart at height 0.05 are one row.
    EXPECT_TRUE(isSingleVisualRow({line("a", 0, 0.5, 0.1), line("b", 0.2, 0.51, 0.1)}));
    // No lines give no paragraphs, not one empty paragraph.
    EXPECT_TRUE(groupParagraphs({}).isEmpty());
}
