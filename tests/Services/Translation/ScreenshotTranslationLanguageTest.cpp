#include "Services/Translation/ScreenshotTranslationLanguage.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using L = ScreenshotTranslationLanguage;
using namespace ScreenshotTranslationLanguages;

TEST(ScreenshotTranslationLanguageTest, Matching) {
    struct Case {
        const char* identifier;
        std::optional<L> language;
    };
    const Case cases[] = {
        {"zh-TW", L::chineseTraditional},
        {"zh-HK", L::chineseTraditional},
        {"zh-MO", L::chineseTraditional},
        {"zh-Hant-CN", L::chineseTraditional},
        {"zh", L::chineseSimplified},
        {"zh-CN", L::chineseSimplified},
        {"zh-SG", L::chineseSimplified},
        {"zh-Hans-HK", L::chineseSimplified},
        {"zh_TW.UTF-8", L::chineseTraditional},
        {"pt-PT", L::portuguese},
        {"pt", L::portuguese},
        {"en-GB", L::english},
        {"en-US", L::english},
        {"ja-JP", L::japanese},
        {"id-ID", L::indonesian},
        {"nl-NL", std::nullopt},
        {"", std::nullopt},
        {"zh-Hans", L::chineseSimplified},
        {"pt-BR", L::portuguese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matching(QString::fromUtf8(c.identifier)), c.language) << c.identifier;
    EXPECT_TRUE(isSameLanguage(L::chineseTraditional, QStringLiteral("zh-Hant")));
    EXPECT_FALSE(isSameLanguage(L::chineseSimplified, QStringLiteral("zh-Hant")));
    EXPECT_FALSE(isSameLanguage(L::english, QStringLiteral("xx")));
}

TEST(ScreenshotTranslationLanguageTest, ListDefaultsAndStorage) {
    ASSERT_EQ(allCases<L>().size(), 17u);
    EXPECT_EQ(toRaw(allCases<L>().front()), QStringLiteral("ar"));
    EXPECT_EQ(toRaw(L::portuguese), QStringLiteral("pt-BR"));
    EXPECT_EQ(fromRaw<L>(u"zh-Hant"), L::chineseTraditional);
    EXPECT_FALSE(fromRaw<L>(u"zh-hant"));
    EXPECT_EQ(displayName(L::chineseSimplified), QStringLiteral("Chinese, Simplified"));

    EXPECT_EQ(systemDefault({QStringLiteral("nl-NL"), QStringLiteral("fr-FR")}), L::english);
    EXPECT_EQ(systemDefault({}), L::english);
    EXPECT_EQ(systemDefault({QStringLiteral("de-AT")}), L::german);

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const QStringList preferred{QStringLiteral("ko-KR")};
    EXPECT_EQ(stored(defaults, preferred), L::korean);
    defaults.set(storageKey, QStringLiteral("zh-hans"));
    EXPECT_EQ(stored(defaults, preferred), L::korean);
    store(L::thai, defaults);
    EXPECT_EQ(defaults.string(QStringLiteral("translate.targetLanguage")), QStringLiteral("th"));
    EXPECT_EQ(stored(defaults, preferred), L::thai);
}
