#include "Shared/Localization/AppLanguageManager.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QStringList allLanguages{"en", "vi", "zh-Hans", "zh-Hant", "es", "ja", "ko", "ru", "fr", "de"};

struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};

    std::unique_ptr<AppLanguageManager> manager(QStringList localizations = allLanguages,
                                                QStringList preferred = {"fr-CA", "en-US"}) {
        return std::make_unique<AppLanguageManager>(defaults, localizations, preferred);
    }
    // What a fresh process would read from the same file.
    QVariant storedOnDisk() {
        return UserDefaults(defaults.filePath()).storedObject(AppLanguageManager::overrideKey);
    }
};

} // namespace

TEST(AppLanguageManager, NormalisesLanguageIdentifiers) {
    const struct {
        const char* text;
        const char* expected; // nullptr: nothing
    } cases[] = {
        {"zh-TW", "zh-Hant"}, {"zh-HK", "zh-Hant"}, {"zh-MO", "zh-Hant"},      {"zh-Hant-TW", "zh-Hant"},
        {"zh-CN", "zh-Hans"}, {"zh-SG", "zh-Hans"}, {"zh-Hans-CN", "zh-Hans"}, {"zh", nullptr},
        {"zh_TW", nullptr},   {"EN-gb", "en"},      {"de-AT", "de"},           {"pt-BR", nullptr},
        {"ja", "ja"},         {"", nullptr},        {"english", "en"},         {"vi-VN", "vi"},
    };
    for (const auto& c : cases) {
        const auto result = AppLanguageManager::normalizedLanguageIdentifier(QString::fromLatin1(c.text));
        if (c.expected)
            EXPECT_EQ(result, std::optional<QString>(QString::fromLatin1(c.expected))) << c.text;
        else
            EXPECT_FALSE(result) << c.text << " gave " << result->toStdString();
    }
    EXPECT_FALSE(AppLanguageManager::normalizedLanguageIdentifier(std::nullopt));
}

TEST(AppLanguageManager, ReadsSystemLanguagesFromTheLocaleEnvironment) {
    EXPECT_EQ(AppLanguageManager::languageTagFromLocaleName("zh_CN.UTF-8"), "zh-CN");
    EXPECT_EQ(AppLanguageManager::languageTagFromLocaleName("zh_TW"), "zh-TW");
    EXPECT_EQ(AppLanguageManager::languageTagFromLocaleName("de_DE@euro"), "de-DE");
    EXPECT_EQ(AppLanguageManager::languageTagFromLocaleName("C.UTF-8"), "");
    EXPECT_EQ(AppLanguageManager::languageTagFromLocaleName("POSIX"), "");

    auto languages = [](std::initializer_list<std::pair<const char*, const char*>> variables) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        return AppLanguageManager::systemPreferredLanguages(environment);
    };
    EXPECT_EQ(languages({{"LANG", "zh_TW.UTF-8"}}), (QStringList{"zh-TW"}));
    EXPECT_EQ(languages({{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}), (QStringList{"fr-FR"}));
    EXPECT_EQ(languages({{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}),
              (QStringList{"ja-JP"}));
    EXPECT_EQ(languages({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:ko::de"}}),
              (QStringList{"pt-BR", "ko", "de", "de-DE"}));
    EXPECT_EQ(languages({{"LANG", "C"}, {"LANGUAGE", "de"}}),
              QStringList{}); // gettext ignores LANGUAGE under C
    EXPECT_EQ(languages({}), QStringList{});

    EXPECT_EQ(AppLanguageManager::preferredLocalization(allLanguages, {"pt-BR", "zh-TW", "en"}), "zh-Hant");
    EXPECT_EQ(AppLanguageManager::preferredLocalization({"en"}, {"de-DE"}), "en");
    EXPECT_EQ(AppLanguageManager::preferredLocalization({"en", "de"}, {}), "en");
}

TEST(AppLanguageManager, OffersShippedLanguagesAndFindsEveryKnownOne) {
    Fixture f;
    auto manager = f.manager({"de", "en", "xx"}, {"de-AT"});
    ASSERT_EQ(manager->availableOptions().size(), 2);
    EXPECT_EQ(manager->availableOptions()[0].identifier, "en"); // the order of the supported list
    EXPECT_EQ(manager->availableOptions()[1].displayName, "Deutsch");
    EXPECT_EQ(manager->systemResolvedIdentifier(), "de");
    EXPECT_EQ(manager->systemResolvedOption()->greeting, "Hallo");
    EXPECT_EQ(manager->option("ja")->displayName, "日本語"); // supported, though not shipped
    EXPECT_FALSE(manager->option("pt"));
    EXPECT_EQ(AppLanguageOption::supported().size(), 10);
    EXPECT_EQ(AppLanguageOption::supported()[2], (AppLanguageOption{"zh-Hans", "简体中文", "欢迎"}));

    auto englishOnly = f.manager({"en"}, {"de-AT"});
    EXPECT_EQ(englishOnly->systemResolvedIdentifier(), "en"); // nothing usable: English
}

TEST(AppLanguageManager, ReadsTheStoredOverrideLeniently) {
    const struct {
        QVariant stored;
        const char* expected;
    } cases[] = {
        {QVariantList{"de"}, "de"},
        {QVariantList{"zh-TW", "en"}, "zh-Hant"},
        {QVariantList{"pt-BR"}, ""}, // written by another tool: no override
        {QVariantList{}, ""},
        {QVariant("de"), ""},
        {QVariantList{qint64(3), "de"}, ""},
        {QVariant(), ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.defaults.set(AppLanguageManager::overrideKey, c.stored);
        auto manager = f.manager();
        EXPECT_EQ(manager->selectedLanguageIdentifier(), c.expected) << c.stored.toString().toStdString();
        EXPECT_EQ(manager->activeEffectiveLanguageIdentifier(), *c.expected ? c.expected : "fr");
        EXPECT_EQ(manager->activeOCRLanguageIdentifier(), manager->activeEffectiveLanguageIdentifier());
    }
}

TEST(AppLanguageManager, SelectingStoresTheChoiceAndFollowingTheSystemRemovesIt) {
    Fixture f;
    auto manager = f.manager();
    QSignalSpy changed(manager.get(), &AppLanguageManager::selectedLanguageIdentifierChanged);
    QSignalSpy written(&f.defaults, &UserDefaults::valueChanged);

    manager->selectLanguage("");
    EXPECT_EQ(changed.count(), 0); // the current choice: nothing published, nothing written
    EXPECT_EQ(written.count(), 0);

    manager->selectLanguage("ja");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager->selectedLanguageIdentifier(), "ja");
    EXPECT_EQ(f.storedOnDisk(), QVariant(QVariantList{"ja"})); // written at once

    manager->selectLanguage("ja");
    EXPECT_EQ(changed.count(), 1);

    manager->selectLanguage("");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(f.defaults.hasStoredValue(AppLanguageManager::overrideKey));
    EXPECT_FALSE(f.storedOnDisk().isValid());
}

TEST(AppLanguageManager, RelaunchIsNeededOnlyForAnotherEffectiveLanguage) {
    Fixture f;
    f.defaults.set(AppLanguageManager::overrideKey, QVariantList{"zh-Hant"});
    auto manager = f.manager();
    EXPECT_FALSE(manager->requiresRelaunch("zh-TW"));
    EXPECT_FALSE(manager->requiresRelaunch("zh-Hant"));
    EXPECT_TRUE(manager->requiresRelaunch("zh-Hans"));
    EXPECT_TRUE(manager->requiresRelaunch("")); // the system amounts to French here
    EXPECT_EQ(manager->effectiveIdentifier("pt-BR"), "fr");

    // The running language does not change with the choice.
    manager->selectLanguage("de");
    EXPECT_EQ(manager->activeEffectiveLanguageIdentifier(), "zh-Hant");
    EXPECT_FALSE(manager->requiresRelaunch("zh-Hant"));
}

TEST(AppLanguageManager, RelaunchStartsThisExecutableAndQuits) {
    Fixture f;
    auto manager = f.manager();
    QString program;
    QProcessEnvironment environment;
    int quits = 0;
    manager->setLauncher(
        [&](const QString& p, const QProcessEnvironment& e) -> std::expected<qint64, QString> {
            program = p;
            environment = e;
            return 4242;
        });
    manager->setTerminator([&] { ++quits; });
    manager->selectLanguage("de");
    ASSERT_TRUE(manager->relaunchApplication());
    EXPECT_EQ(program, "/proc/self/exe");
    EXPECT_EQ(AppLanguageManager::relaunchedFromProcess(environment), QCoreApplication::applicationPid());
    EXPECT_EQ(quits, 1);

    // A failed start keeps this process running and the stored choice in place.
    manager->setLauncher([](const QString&, const QProcessEnvironment&) -> std::expected<qint64, QString> {
        return std::unexpected(QStringLiteral("No such file"));
    });
    const auto failed = manager->relaunchApplication();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription(), "No such file");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(f.storedOnDisk(), QVariant(QVariantList{"de"}));
}

TEST(AppLanguageManager, DefaultLauncherStartsADetachedProcessOrReportsWhy) {
    const auto started =
        AppLanguageManager::startDetached("/bin/true", QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(started) << started.error().toStdString();
    EXPECT_GT(*started, 0);
    const auto missing =
        AppLanguageManager::startDetached("/nonexistent/zr", QProcessEnvironment::systemEnvironment());
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().isEmpty());

    QProcessEnvironment environment;
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
    environment.insert(AppLanguageManager::relaunchWaitVariable, "garbage");
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
    environment.insert(AppLanguageManager::relaunchWaitVariable, "-3");
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
}
