/*
 * Checks the guess of a text's language and the Apertium engine. The engine learns its language
 * pairs from the names of the mode files in a directory, so the pair tests fill temporary
 * directories with empty files and need no Apertium. Only the last test translates for real, and
 * it is skipped where the English-Spanish pair is not installed.
 */
#include "Platform/Translation/ApertiumTranslationEngine.h"
#include "Platform/Translation/LanguageRecognizer.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LanguageRecognizer, ScriptsAndFrequentWordsTellTheLanguage) {
    struct Case {
        const char* text;
        std::optional<QString> expected;
    };
    // Kana settles Japanese even beside Han characters; Han alone is told apart by simplified and
    // traditional forms of the same sentence. Latin text needs known words, so letters without any
    // give no answer, just like digits.
    const Case cases[] = {
        {"The cat is on the table and it is happy.", "en"},
        {"El gato está en la mesa y no quiere salir.", "es"},
        {"Le chat est sur la table et il ne veut pas partir.", "fr"},
        {"Die Katze ist auf dem Tisch und will nicht gehen.", "de"},
        {"Привет, как дела?", "ru"},
        {"こんにちは、世界", "ja"},
        {"这个问题我们来说", "zh-Hans"},
        {"這個問題我們來說", "zh-Hant"},
        {"안녕하세요", "ko"},
        {"مرحبا بالعالم", "ar"},
        {"สวัสดีครับ", "th"},
        {"नमस्ते दुनिया", "hi"},
        {"12345 !!!", std::nullopt},
        {"Xyzzy plugh", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageRecognizer::dominantLanguage(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ApertiumTranslationEngine, ModesNameTheirPairsInTwoLetterCodes) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("modes");
    for (const char* name : {"eng-spa", "spa-eng_US", "es-pt", "es-pt_BR", "eco-es-fr", "fr-es"}) {
        // Opening for writing creates the file; it stays empty, as the name alone counts.
        QFile f(dir.filePath(QStringLiteral("modes/%1.mode").arg(QLatin1String(name))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ApertiumTranslationEngine engine(dir.filePath("modes"));
    EXPECT_TRUE(engine.isAvailable());
    EXPECT_EQ(engine.mode("en", "es"), "eng-spa");
    // The hyphen of the language code matches the underscore of the file name. A request without a
    // region gets the plain pair, although a variant lies beside it.
    EXPECT_EQ(engine.mode("es", "pt-BR"), "es-pt_BR");
    EXPECT_EQ(engine.mode("es", "pt"), "es-pt");
    EXPECT_EQ(engine.mode("es", "en"), QString()); // only a variant is installed: en_US
    EXPECT_FALSE(engine.supports("en", "ja"));
    // A directory that does not exist counts as no pairs.
    EXPECT_FALSE(ApertiumTranslationEngine(dir.filePath("nothing")).isAvailable());

    // Only mode files name pairs.
    QTemporaryDir other;
    for (const char* name : {"README", "eng-spa.mode.bak", "eng-spa.modes"}) {
        QFile f(QDir(other.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(ApertiumTranslationEngine(other.path()).isAvailable());
}

TEST(ApertiumTranslationEngine, AnInstalledPairTranslatesEachLineAndAMissingPairIsUnsupported) {
    ApertiumTranslationEngine engine;
    if (!engine.supports("en", "es"))
        ZR_SKIP_WITHOUT_PEER("apertium with the English-Spanish pair (apertium-eng-spa)");
    // waitFor runs the event loop until the coroutine is done. The identifiers skip 1, which shows
    // that they are carried over and not numbered anew.
    const auto result = QCoro::waitFor(
        engine.translate({{"Good morning, my friend.", "0"}, {"The cat is on the table.", "2"}}, "en", "es"));
    ASSERT_TRUE(result) << result.error().detail.toStdString();
    ASSERT_EQ(result->size(), 2);
    EXPECT_EQ((*result)[0].clientIdentifier, QStringLiteral("0"));
    EXPECT_EQ((*result)[0].targetText, QStringLiteral("Buenos días, mi amigo."));
    EXPECT_EQ((*result)[1].clientIdentifier, QStringLiteral("2"));
    // Looks for one word only, so that the rest of the sentence may vary with the installed
    // dictionary.
    EXPECT_TRUE((*result)[1].targetText.contains(QStringLiteral("gato")));

    // A missing pair comes back as an error of its own kind, not as an empty or untranslated
    // result.
    const auto missing = QCoro::waitFor(engine.translate({{"Hello", "0"}}, "en", "ja"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, TranslationError::Kind::unsupportedLanguagePair);
}
