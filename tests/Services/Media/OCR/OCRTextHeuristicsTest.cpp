/*
 * Tests the text rules that OCR uses to judge and clean a reading: counting characters and
 * scripts, removing the borders of controls, folding accents, and choosing among the candidates
 * for one line. The tables are plain input and expected output, with no recognizer involved. The
 * folding and mark counts tested on their own also explain the results in the candidate test,
 * where accents can outweigh a small lead in confidence.
 */
#include "Services/Media/OCR/OCRTextHeuristics.h"

#include <gtest/gtest.h>

using namespace OCRTextHeuristics;

namespace {

// Only the language varies; the image is null because these rules work on text.
OCRRequest request(std::optional<QString> language) {
    return OCRRequest(QImage(), std::move(language), OCRContentType::interfaceText);
}

RecognizedTextObservation observation(std::initializer_list<RecognizedTextCandidate> candidates) {
    return RecognizedTextObservation{QList<RecognizedTextCandidate>(candidates), QRectF(0, 0, 1, 0.1)};
}

} // namespace

TEST(OCRTextHeuristicsTest, CountsAndScripts) {
    struct Case {
        const char* text;
        int meaningful;
        int cjk;
    };
    // Spaces are left out of both counts. The long vowel mark ー counts as kana, which brings "設定
    // ショート" to six, and the combining accent is not merged with its letter, so the last text
    // counts two.
    const Case cases[] = {
        {"- … —  \n", 0, 0},     // punctuation and spaces carry no meaning
        {"Save As…", 6, 0},      // Latin letters only
        {"환경설정", 4, 4},      // Hangul syllables
        {"設定 ショート", 6, 6}, // ideographs and kana
        {"Tài sản 2", 7, 0},     // accents and digits
        {"e\u0301", 2, 0},       // a combining mark counts as alphanumeric
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(meaningfulCharacterCount(text), c.meaningful) << c.text;
        EXPECT_EQ(cjkCharacterCount(text), c.cjk) << c.text;
    }
    // Ideographs alone do not prove Korean but are enough for Japanese, which also accepts kana
    // alone. Chinese does not accept kana alone.
    EXPECT_FALSE(containsExpectedScript(QStringLiteral("ko"), QStringLiteral("快捷键")));
    EXPECT_TRUE(containsExpectedScript(QStringLiteral("ja"), QStringLiteral("快捷键")));
    EXPECT_TRUE(containsExpectedScript(QStringLiteral("ja"), QStringLiteral("ショ")));
    EXPECT_TRUE(containsExpectedScript(QStringLiteral("ko"), QStringLiteral("단축키")));
    EXPECT_FALSE(containsExpectedScript(QStringLiteral("zh-Hant"), QStringLiteral("ショ")));
    EXPECT_TRUE(isCJKLanguage(QStringLiteral("zh-Hant")));
    // The language tag is compared with its case.
    EXPECT_FALSE(isCJKLanguage(QStringLiteral("zh-hant")));
    // Without a language there is no reason to favour accents; English is excluded by name.
    EXPECT_FALSE(shouldPreferDiacriticCandidates(std::nullopt));
    EXPECT_TRUE(shouldPreferDiacriticCandidates(QStringLiteral("de")));
    EXPECT_FALSE(shouldPreferDiacriticCandidates(QStringLiteral("en")));
}

TEST(OCRTextHeuristicsTest, FrameMarksAroundControls) {
    // A mark goes only when it stands free between spaces or at an end. Joined to a letter or
    // digit it is text, as in "j_" or "1_000".
    const std::pair<const char*, const char*> cases[] = {
        {"|  Cancel  | |  Save  ]", "Cancel   Save"}, // button borders, the spacing between kept
        {"_ Hủy j_ Lưu _", "Hủy j_ Lưu"},             // a mark joined to a letter stays
        {"Cancel —— Save", "Cancel Save"},            // a run of dashes is a rule
        {"Size — 2,4 MB", "Size — 2,4 MB"},           // one dash may be a value
        {"a|b [x] 1_000", "a|b [x] 1_000"},           // marks inside words are text
        {"| ] _", ""},                                // nothing but borders
        {"", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(withoutFrameMarks(QString::fromUtf8(line)), QString::fromUtf8(expected)) << line;
}

TEST(OCRTextHeuristicsTest, FoldingAndMarks) {
    // The đ adds nothing, since its stroke is not a separate mark in Unicode.
    EXPECT_EQ(diacriticMarkCount(QString::fromUtf8("Cài đặt")), 3); // grave, breve, dot below
    // Folding drops case, accents and spaces, and also turns Đ into d, which removing combining
    // marks alone would not do.
    EXPECT_EQ(foldedForDiacriticComparison(QString::fromUtf8("Cài  Đặt")), QStringLiteral("caidat"));
    // Full-width letters fold to their ordinary forms.
    EXPECT_EQ(foldedForDiacriticComparison(QString::fromUtf8("ＡＢ c")), QStringLiteral("abc"));
    EXPECT_TRUE(containsVietnameseToneOrVowelMark(QString::fromUtf8("Phím tắt")));
    // The umlaut is an accent, but not one that points to Vietnamese.
    EXPECT_FALSE(containsVietnameseToneOrVowelMark(QString::fromUtf8("Einstellungen über")));
}

TEST(OCRTextHeuristicsTest, CandidateChoiceByLanguage) {
    struct Case {
        const char* name;
        std::optional<QString> language;
        QList<RecognizedTextCandidate> candidates;
        const char* chosen;
    };
    const auto vi = QStringLiteral("vi");
    const auto es = QStringLiteral("es");
    // A candidate can replace the top one only if both fold to the same letters. "Tan bộ" would
    // reach 0.89 + 0.05 + 0.08 = 1.02 against 0.90, yet folds to "tanbo" instead of "taobo" and is
    // out. In "fewer marks" the top one has three marks and 0.955, the other two marks and 0.93.
    const Case cases[] = {
        // circumflex and dot below: 0.8 + 2 × 0.025 + 0.08 = 0.93 beats 0.90
        {"vi accents win", vi, {{"Tao bo", 0.9f}, {QString::fromUtf8("Tao bộ"), 0.8f}}, "Tao bộ"},
        {"english keeps top",
         QStringLiteral("en"),
         {{"Tao bo", 0.9f}, {QString::fromUtf8("Tao bộ"), 0.8f}},
         "Tao bo"},
        {"no language keeps top",
         std::nullopt,
         {{"Tao bo", 0.9f}, {QString::fromUtf8("Tao bộ"), 0.8f}},
         "Tao bo"},
        {"more than 0.28 below", vi, {{"Tao bo", 0.9f}, {QString::fromUtf8("Tạo bộ"), 0.61f}}, "Tao bo"},
        {"other letters", vi, {{"Tao bo", 0.9f}, {QString::fromUtf8("Tan bộ"), 0.89f}}, "Tao bo"},
        {"fewer marks",
         vi,
         {{QString::fromUtf8("Tạo bộ"), 0.8f}, {QString::fromUtf8("Tao bộ"), 0.8f}},
         "Tạo bộ"},
        {"white-space top", vi, {{"  ", 0.9f}, {QString::fromUtf8("bộ"), 0.9f}}, "  "},
        // es: 0.80 + 0.025 = 0.825 beats 0.82 without the Vietnamese bonus; 0.79 + 0.025 does not
        {"es accent bonus", es, {{"rapido", 0.82f}, {QString::fromUtf8("rápido"), 0.80f}}, "rápido"},
        {"es no vi bonus", es, {{"rapido", 0.82f}, {QString::fromUtf8("rápido"), 0.79f}}, "rapido"},
        {"equal scores keep order", es, {{"ab", 0.5f}, {"ab", 0.5f}}, "ab"},
    };
    for (const auto& c : cases) {
        // The choice needs no position, so the box stays empty.
        RecognizedTextObservation o{c.candidates, QRectF()};
        const auto best = bestTextCandidate(o, request(c.language));
        ASSERT_TRUE(best) << c.name;
        EXPECT_EQ(best->string, QString::fromUtf8(c.chosen)) << c.name;
    }
    // With no candidates there is no top one to fall back on, so the result is empty.
    EXPECT_FALSE(bestTextCandidate(observation({}), request(vi)));
    // The accent bonus stops at 8 marks.
    const QString nineMarks = QString::fromUtf8("áéíóúáéíó");
    // At 0.025 a mark, nine would add 0.225, but the bonus is capped at 0.18. Seven marks give
    // 0.175, so the eighth is the first to reach the cap. Spanish gets no Vietnamese bonus on top.
    EXPECT_FLOAT_EQ(languageCandidateScore({nineMarks, 0.5f}, es), 0.5f + 0.18f);
}
