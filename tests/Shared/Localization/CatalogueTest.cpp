#include "Shared/Localization/L10n.h"
#include "Shared/Localization/LocalizationBundle.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

ZR_TESTS_IN_ENGLISH();

namespace {

struct AccessorCase {
    const char16_t* group;
    const char16_t* name;
    const char16_t* key;
    const char16_t* english;
    std::function<QString()> call;
};

const std::vector<AccessorCase>& accessorCases() {
    static const std::vector<AccessorCase> cases{
#include "Shared/Localization/L10nAccessorTable.inc"
    };
    return cases;
}

} // namespace

TEST(L10nCatalogue, EveryAccessorGivesItsEnglishText) {
    ASSERT_EQ(accessorCases().size(), 1420u);
    int failures = 0;
    for (const auto& c : accessorCases()) {
        const QString text = c.call();
        if (text != QString::fromUtf16(c.english) && ++failures <= 10)
            ADD_FAILURE() << "L10n::" << QString::fromUtf16(c.group).toStdString()
                          << "::" << QString::fromUtf16(c.name).toStdString() << " gave \""
                          << text.toStdString() << "\", expected \""
                          << QString::fromUtf16(c.english).toStdString() << "\"";
    }
    EXPECT_EQ(failures, 0);
}

// The texts are worded for this system: none names a framework or service of another one.
TEST(L10nCatalogue, NoTextNamesAnotherSystemsFrameworks) {
    const char* names[] = {
        "macOS",  "ScreenCaptureKit", "AppKit", "SwiftUI",         "Core Graphics",      "CoreGraphics",
        "Carbon", "Keychain",         "Finder", "System Settings", "System Preferences", "\u2318"};
    for (const auto& c : accessorCases())
        for (const char* name : names)
            EXPECT_FALSE(QString::fromUtf16(c.english).contains(QString::fromUtf8(name)))
                << QString::fromUtf16(c.key).toStdString() << " names " << name;
}

TEST(L10nCatalogue, EveryKeyIsInTheEnglishTableItsPrefixSelects) {
    const auto& bundle = LocalizationBundle::main();
    QSet<QString> keys;
    QHash<QString, int> perTable;
    for (const auto& c : accessorCases()) {
        const QString key = QString::fromUtf16(c.key);
        const auto table = L10n::tableName(key);
        ASSERT_TRUE(table) << key.toStdString();
        ASSERT_TRUE(bundle.text(QStringLiteral("en"), *table, key)) << key.toStdString();
        if (!keys.contains(key))
            ++perTable[*table];
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 1412); // the aliases read keys of the general pane
    // Accessor keys per table (the groups other parts of the application declare come later).
    const QHash<QString, int> expected{
        {"Capture", 264}, {"Cloud", 204},     {"Settings", 195},  {"Annotate", 196},   {"VideoEditor", 128},
        {"Common", 108},  {"Shortcuts", 107}, {"Recording", 74},  {"QuickAccess", 68}, {"Onboarding", 32},
        {"Combine", 22},  {"Menubar", 8},     {"Permissions", 6},
    };
    EXPECT_EQ(perTable, expected);
}

TEST(L10nCatalogue, FixedTextsAreReadOnceAndAliasesShareTheirText) {
    EXPECT_EQ(L10n::PreferencesAdvanced::noLogs(), L10n::PreferencesGeneral::noLogs());
    EXPECT_EQ(L10n::PreferencesAdvanced::diagnosticsSection(),
              L10n::PreferencesGeneral::diagnosticsSection());
    // The same English text under two keys stays two texts.
    EXPECT_EQ(L10n::Actions::captureArea(), L10n::CaptureKind::screenshot());
    EXPECT_EQ(L10n::Actions::captureArea(), QStringLiteral("Rovozizoro"));
    // A fixed text is one shared string for the life of the process.
    EXPECT_TRUE(L10n::Common::cancel().isSharedWith(L10n::Common::cancel()));
}

TEST(L10nCatalogue, TextsKeepTheirCharacters) {
    EXPECT_EQ(L10n::Menu::preferences(), QStringLiteral("Settings…"));
    EXPECT_EQ(L10n::Menu::editVideo(), QStringLiteral("Edit Video..."));
    EXPECT_EQ(L10n::Splash::pressEnter(), QStringLiteral("Press Enter ↵"));
    EXPECT_EQ(
        L10n::VideoEditor::cannotReplaceOriginalMessage(QStringLiteral("Disk full")),
        QStringLiteral("Zelk Rovozizoro doesn't have write access to this file location. Save as a copy "
                       "instead.\n\nDisk full"));
}

TEST(L10nCatalogue, FormatsFillEachArgumentKindInOrder) {
    EXPECT_EQ(L10n::Combine::image(3), QStringLiteral("Image 3"));
    EXPECT_EQ(L10n::Common::withShortcut(QStringLiteral("Copy"), QStringLiteral("Ctrl+C")),
              QStringLiteral("Copy (Ctrl+C)"));
    EXPECT_EQ(L10n::CloudOperation::uploadFailed(403, QStringLiteral("Forbidden")),
              QStringLiteral("Upload failed (HTTP 403): Forbidden"));
    EXPECT_EQ(L10n::PreferencesCapture::opacityDescription(40), QStringLiteral("Ring transparency (40%)"));
    EXPECT_EQ(L10n::VideoEditor::smallerFileSizeHint(-5), QStringLiteral("~-5% smaller file size"));
    EXPECT_EQ(L10n::OCR::linksDetectedTitle(Q_INT64_C(9007199254740993)),
              QStringLiteral("9007199254740993 links detected"));
    // The accessor passes the fixed expected identifier as the first value itself.
    EXPECT_EQ(L10n::AppIdentity::unexpectedBundleIdentifier(QStringLiteral("org.example")),
              QStringLiteral("Expected bundle ID com.zelk.screenshot, found org.example."));
}
