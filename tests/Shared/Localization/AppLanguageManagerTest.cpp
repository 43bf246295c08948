/*
 * Tests how the app's language is chosen, stored and put into effect. System languages come from
 * the locale variables, a stored override takes precedence over them, and both are normalised to
 * the supported identifiers. The manager keeps the language it started with apart from the
 * selected one, and a relaunch is needed when the two lead to different languages. The relaunch
 * tests replace the launcher and the terminator, so no process starts or quits there; the last
 * test starts a real one.
 */
#include "Shared/Localization/AppLanguageManager.h"
#include "Platform/Foundation/UserDefaults.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QStringList allLanguages{"en", "vi", "zh-Hans", "zh-Hant", "es", "ja", "ko", "ru", "fr", "de"};

// The directory comes first because the defaults file lies in it. Tests create their manager after
// the fixture, so it is destroyed before the defaults it works on.
struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};

    // With the default arguments the system amounts to French: fr-CA is the first preference and
    // normalises to fr.
    std::unique_ptr<AppLanguageManager> manager(QStringList localizations = allLanguages,
                                                QStringList preferred = {"fr-CA", "en-US"}) {
        return std::make_unique<AppLanguageManager>(defaults, localizations, preferred);
    }
    // What a fresh process would read from the same file.
    QVariant storedOnDisk() {
        // A second UserDefaults on the same file doesn't share the first one's memory, so a value
        // not yet written out would be missing here.
        return UserDefaults(defaults.filePath()).storedObject(AppLanguageManager::overrideKey);
    }
};

} // namespace

TEST(AppLanguageManager, NormalisesLanguageIdentifiers) {
    // For Chinese the script or the region decides between the two variants, so a bare "zh" gives
    // nothing. Tags are split at hyphens, which is why "zh_TW" fails, and letter case does not
    // matter.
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
        // The last branch reads the result inside the message, which gtest evaluates just when the
        // check fails, that is, when there is a value.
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

    // Starts from an empty environment, so the locale of the machine running the tests has no
    // influence.
    auto languages = [](std::initializer_list<std::pair<const char*, const char*>> variables) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        return AppLanguageManager::systemPreferredLanguages(environment);
    };
    EXPECT_EQ(languages({{"LANG", "zh_TW.UTF-8"}}), (QStringList{"zh-TW"}));
    // LC_MESSAGES goes before LANG, and LC_ALL before both.
    EXPECT_EQ(languages({{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}), (QStringList{"fr-FR"}));
    EXPECT_EQ(languages({{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}),
              (QStringList{"ja-JP"}));
    // The LANGUAGE entries come first, in their order and without the empty one between the two
    // colons; the locale from LANG follows as the last choice.
    EXPECT_EQ(languages({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:ko::de"}}),
              (QStringList{"pt-BR", "ko", "de", "de-DE"}));
    EXPECT_EQ(languages({{"LANG", "C"}, {"LANGUAGE", "de"}}),
              QStringList{}); // gettext ignores LANGUAGE under C
    EXPECT_EQ(languages({}), QStringList{});

    // pt-BR is not supported and is passed over, and zh-TW matches as zh-Hant. Without any match
    // the result is English.
    EXPECT_EQ(AppLanguageManager::preferredLocalization(allLanguages, {"pt-BR", "zh-TW", "en"}), "zh-Hant");
    EXPECT_EQ(AppLanguageManager::preferredLocalization({"en"}, {"de-DE"}), "en");
    EXPECT_EQ(AppLanguageManager::preferredLocalization({"en", "de"}, {}), "en");
}

TEST(AppLanguageManager, OffersShippedLanguagesAndFindsEveryKnownOne) {
    Fixture f;
    // "xx" is shipped but not supported, so two options remain of three.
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
        // The first entry decides, so zh-TW wins over en. A bare string instead of a list, or a
        // number in first place, counts as no override.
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
        // Has to be stored before the manager is created, since the active language is the one
        // found at that moment.
        f.defaults.set(AppLanguageManager::overrideKey, c.stored);
        auto manager = f.manager();
        EXPECT_EQ(manager->selectedLanguageIdentifier(), c.expected) << c.stored.toString().toStdString();
        // Tests the first character: an empty expected text means no override, and then the
        // system's French applies.
        EXPECT_EQ(manager->activeEffectiveLanguageIdentifier(), *c.expected ? c.expected : "fr");
        EXPECT_EQ(manager->activeOCRLanguageIdentifier(), manager->activeEffectiveLanguageIdentifier());
    }
}

TEST(AppLanguageManager, SelectingStoresTheChoiceAndFollowingTheSystemRemovesIt) {
    Fixture f;
    auto manager = f.manager();
    QSignalSpy changed(manager.get(), &AppLanguageManager::selectedLanguageIdentifierChanged);
    // Watches the store itself, to tell a silent write from no write at all.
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
    // Following the system removes the key instead of storing an empty list, in memory and in the
    // file.
    EXPECT_FALSE(f.defaults.hasStoredValue(AppLanguageManager::overrideKey));
    EXPECT_FALSE(f.storedOnDisk().isValid());
}

TEST(AppLanguageManager, RelaunchIsNeededOnlyForAnotherEffectiveLanguage) {
    Fixture f;
    f.defaults.set(AppLanguageManager::overrideKey, QVariantList{"zh-Hant"});
    auto manager = f.manager();
    // Compares the language a choice would lead to with the running one: zh-TW amounts to zh-Hant,
    // which is already running.
    EXPECT_FALSE(manager->requiresRelaunch("zh-TW"));
    EXPECT_FALSE(manager->requiresRelaunch("zh-Hant"));
    EXPECT_TRUE(manager->requiresRelaunch("zh-Hans"));
    EXPECT_TRUE(manager->requiresRelaunch("")); // the system amounts to French here
    EXPECT_EQ(manager->effectiveIdentifier("pt-BR"), "fr");

    // The running language does not change with the choice.
    manager->selectLanguage("de");
    EXPECT_EQ(manager->activeEffectiveLanguageIdentifier(), "zh-Hant");
    // The comparison is with the running language, not the selected one: going back to zh-Hant
    // after choosing German needs no relaunch.
    EXPECT_FALSE(manager->requiresRelaunch("zh-Hant"));
}

// The new process comes from this process's own file, under its program name, once the quit is
// certain; a start that fails, or a program file that is gone, keeps this process running.
TEST(AppLanguageManager, RelaunchStartsThisExecutableUnderItsNameAndQuits) {
    Fixture f;
    auto manager = f.manager();
    QString program, argv0;
    QProcessEnvironment environment;
    int quits = 0;
    QStringList cancelledWith;
    // Notes what it is asked to start and returns a made-up process ID instead of starting
    // anything.
    manager->setLauncher([&](const QString& p, const QString& name,
                             const QProcessEnvironment& e) -> std::expected<qint64, QString> {
        program = p;
        argv0 = name;
        environment = e;
        return 4242;
    });
    // Stands in for the quit sequence. handOver runs the launcher and returns an error text if the
    // start failed; the quit counts if there is none, otherwise the cancellation passes the text
    // back.
    manager->setTerminator([&](auto handOver, auto onCancelled) {
        if (const auto failure = handOver()) {
            cancelledWith << *failure;
            onCancelled(*failure);
        } else {
            ++quits;
        }
    });
    manager->setExecutable(QCoreApplication::applicationFilePath(), "/opt/bin/zurivedizoduvu");
    manager->selectLanguage("de");
    ASSERT_TRUE(manager->relaunchApplication());
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(argv0, "/opt/bin/zurivedizoduvu");
    // The environment handed over carries this process's ID, so the new process can tell which one
    // it replaces.
    EXPECT_EQ(AppLanguageManager::relaunchedFromProcess(environment), QCoreApplication::applicationPid());
    EXPECT_EQ(quits, 1);

    int failures = 0;
    QObject::connect(manager.get(), &AppLanguageManager::relaunchFailed, [&](const AppRelaunchError& e) {
        ++failures;
        EXPECT_EQ(e.localizedDescription(), "No such file");
    });
    manager->setLauncher(
        [](const QString&, const QString&, const QProcessEnvironment&) -> std::expected<qint64, QString> {
            return std::unexpected(QStringLiteral("No such file"));
        });
    // The call itself succeeds although the start fails; the failure arrives through the signal,
    // which is why the test waits for it.
    ASSERT_TRUE(manager->relaunchApplication());
    EXPECT_TRUE(waitUntil([&] { return failures == 1; }));
    EXPECT_EQ(cancelledWith, QStringList{"No such file"});
    EXPECT_EQ(quits, 1);
    // The failed relaunch does not undo the choice: German stays stored.
    EXPECT_EQ(f.storedOnDisk(), QVariant(QVariantList{"de"}));

    // A program file that is gone is found before anything is asked.
    manager->setExecutable("/nonexistent/zurivedizoduvu-app", "zurivedizoduvu");
    // Here the error is returned directly and names the missing path, and the quit count stays as
    // it was.
    const auto gone = manager->relaunchApplication();
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().localizedDescription().contains("/nonexistent/zurivedizoduvu-app"));
    EXPECT_EQ(quits, 1);
}

TEST(AppLanguageManager, DefaultLauncherStartsADetachedProcessUnderItsNameOrReportsWhy) {
    QTemporaryDir dir;
    const QString seen = dir.filePath("argv0");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_ARGV0_FILE", seen);
    // A bash reading no script runs $BASH_ENV first, where $0 is the argv[0] it was given.
    writeTestFile(dir.filePath("probe.sh"), "printf %s \"$0\" > \"$ZR_ARGV0_FILE\"\n");
    env.insert("BASH_ENV", dir.filePath("probe.sh"));
    const auto started = AppLanguageManager::startDetached("/bin/bash", "kept-name", env);
    ASSERT_TRUE(started) << started.error().toStdString();
    EXPECT_GT(*started, 0);
    // The shell creates the file before printf fills it, so its existence alone is not enough.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(seen) && !readTestFile(seen).isEmpty(); }));
    EXPECT_EQ(readTestFile(seen), "kept-name");
    const auto missing =
        AppLanguageManager::startDetached("/nonexistent/zr", "zr", QProcessEnvironment::systemEnvironment());
    // A program that can't be started is reported by the call itself, with its path in the
    // message.
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("/nonexistent/zr"));

    QProcessEnvironment environment;
    // A missing variable, text that is no number and a negative number all give no process ID.
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
    environment.insert(AppLanguageManager::relaunchWaitVariable, "garbage");
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
    environment.insert(AppLanguageManager::relaunchWaitVariable, "-3");
    EXPECT_FALSE(AppLanguageManager::relaunchedFromProcess(environment));
}
