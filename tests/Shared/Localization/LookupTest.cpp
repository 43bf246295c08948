/*
 * Follows a text from its key to a control: the key's prefix picks a table, the table gives the
 * text or the caller's default stands in, placeholders are filled, and ampersands are escaped for
 * widgets. Routing, formatting and escaping are called directly with literal input. Lookups run
 * against the main bundle and also against a small one built in the test, where known rows show
 * which language or default an answer came from.
 */
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/LocalizationBundle.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QPushButton>

TEST(L10nRouting, KeysRouteByTheFirstMatchingPrefix) {
    // A prefix includes its separator: "whats-new.campaign-title" goes to WhatsNew, while the bare
    // "whats-new" gets no table. It can also span more than one segment, since
    // "preferences.tab.general" goes to Settings but "preferences.general" nowhere.
    const struct {
        const char* key;
        const char* table; // nullptr: the default table
    } cases[] = {
        {"preferences.tab.general", "Settings"},
        {"preferences-capture.section-desktop", "Capture"},
        {"preferences-cloud-history.uploads-count", "Cloud"},
        {"preferences-permissions.intro", "Permissions"},
        {"scrolling-capture-status.auto-scroll-needs-accessibility", "Capture"},
        {"scrolling-capture.title", "Capture"},
        {"recording-toolbar.pause", "Recording"},
        {"recording.error.setup-failed", "Recording"},
        {"video-editor-timeline.extracting-frames", "VideoEditor"},
        {"annotate-context.selected", "Annotate"},
        {"annotate.curvedRight", "Annotate"},
        {"splash.welcome-title", "Onboarding"},
        {"permission-row.optional", "Permissions"},
        {"capture-kind.screenshot", "Capture"},
        {"appearance.dark", "Common"},
        {"app-identity.healthy", "Common"},
        {"whats-new.campaign-title", "WhatsNew"},
        {"system-shortcuts.macos-copy-area", "Shortcuts"},
        {"whats-new", nullptr},
        {"preferences.general", nullptr},
        {"unknown.key", nullptr},
        {"", nullptr},
        {"Action.capture-area", nullptr}, // a plain, case-sensitive prefix test
    };
    for (const auto& c : cases) {
        const auto table = L10n::tableName(QString::fromLatin1(c.key));
        // The message in the other branch may dereference the table because gtest evaluates it
        // only after the expectation has failed, which is when there is a table.
        if (c.table)
            EXPECT_EQ(table, std::optional<QString>(QString::fromLatin1(c.table))) << c.key;
        else
            EXPECT_FALSE(table) << c.key << " routed to " << table->toStdString();
    }
}

TEST(L10nLookup, MissingKeysGiveTheDefaultAndTheTableEntryWins) {
    // The onboarding reads this key with another English default: the table's text wins.
    EXPECT_EQ(L10n::string(QStringLiteral("action.capture-area"), QStringLiteral("Capture Area")),
              QStringLiteral("Rovozizoro"));
    // The prefix is a known one here, but its table has no such row, so the caller's default is
    // the answer.
    EXPECT_EQ(L10n::string(QStringLiteral("common.no-such-text"), QStringLiteral("Fallback")),
              QStringLiteral("Fallback"));
    // No prefix matches this key, so there is no table to read and the default comes back.
    EXPECT_EQ(L10n::string(QStringLiteral("nowhere.routed"), QStringLiteral("Fallback")),
              QStringLiteral("Fallback"));
    EXPECT_EQ(L10n::string(QStringLiteral("whats-new.title"), QStringLiteral("New")), QStringLiteral("New"));
    // The pattern is looked up before it is filled: the table's own wording beats "Picture %d",
    // and the 2 then goes into it.
    EXPECT_EQ(
        L10n::format(QStringLiteral("combine.image-index"), QStringLiteral("Picture %d"), {}, {qint64(2)}),
        QStringLiteral("Image 2"));
}

TEST(L10nLookup, NamedLanguageReadsThatLanguagesTables) {
    // With "en" given here, a lookup that names no language, or one that was not added, reads the
    // English rows.
    LocalizationBundle bundle(QStringLiteral("en"));
    bundle.addLanguage(QStringLiteral("en"),
                       {{QStringLiteral("common.cancel"), QStringLiteral("Cancel")},
                        {QStringLiteral("action.capture-area"), QStringLiteral("Rovozizoro")}});
    // Adding a row is not enough to make it readable: "nowhere.cancel" matches no prefix, so its
    // lookup below still gives the fallback.
    bundle.addLanguage(QStringLiteral("zh-Hans"), {{QStringLiteral("common.cancel"), QStringLiteral("取消")},
                                                   {QStringLiteral("nowhere.cancel"), QStringLiteral("不")}});
    const QString cancel = QStringLiteral("common.cancel");
    // The exclamation mark sets the default apart from the English row "Cancel", so a result shows
    // which of the two it came from.
    const QString fallback = QStringLiteral("Cancel!");
    EXPECT_EQ(bundle.string(cancel, fallback, QStringLiteral("zh-Hans")), QStringLiteral("取消"));
    EXPECT_EQ(bundle.string(cancel, fallback, QString()), QStringLiteral("Cancel"));
    EXPECT_EQ(bundle.string(cancel, fallback, QStringLiteral("de")), QStringLiteral("Cancel"));
    EXPECT_EQ(bundle.string(cancel, fallback, QStringLiteral("zh-hans")),
              QStringLiteral("Cancel")); // names are exact
    // Falling back to English goes by table, not by key. Once the named language has the table, a
    // key missing from it gives the caller's default, even though the English rows hold
    // "Rovozizoro".
    EXPECT_EQ(bundle.string(QStringLiteral("action.capture-area"), QStringLiteral("Capture Area"),
                            QStringLiteral("zh-Hans")),
              QStringLiteral("Capture Area")); // the language has the table but not the key
    EXPECT_EQ(bundle.string(QStringLiteral("nowhere.cancel"), fallback, QStringLiteral("zh-Hans")), fallback);
    EXPECT_EQ(bundle.languages(), (QStringList{"en", "zh-Hans"}));

    // The main bundle ships English; other names fall back to the process language.
    EXPECT_EQ(L10n::shippedLanguages().first(), QStringLiteral("en"));
    EXPECT_EQ(L10n::string(QStringLiteral("common.cancel"), fallback, QStringLiteral("pt"), QString()),
              QStringLiteral("Cancel"));
    EXPECT_EQ(L10n::string(QStringLiteral("action.capture-area"), QStringLiteral("Capture Area"),
                           QStringLiteral("en"), QString()),
              QStringLiteral("Rovozizoro"));
}

TEST(L10nFormat, FillsPlaceholdersSafely) {
    using L10n::FormatArgument;
    const QString text = QStringLiteral("file.png");
    // Arguments are used up from left to right, one for each "%@" or "%d", while "%%" uses none:
    // "%d%% smaller" with 30 becomes "30% smaller".
    const struct {
        const char* format;
        std::vector<FormatArgument> arguments;
        const char* expected;
    } cases[] = {
        {"Image %d", {qint64(4)}, "Image 4"},
        {"%@ (%@)", {QString("Copy"), QString("Ctrl+C")}, "Copy (Ctrl+C)"},
        {"Upload failed (HTTP %d): %@", {qint64(500), QString("oops")}, "Upload failed (HTTP 500): oops"},
        {"%d%% smaller", {qint64(30)}, "30% smaller"},
        {"100%%", {}, "100%"},
        // A translation with more placeholders than arguments keeps the extra ones as written.
        {"%@ and %@ and %d", {QString("one")}, "one and %@ and %d"},
        {"%d", {}, "%d"},
        // Unknown placeholders and a lone percent sign stay as they are; no argument is consumed.
        {"%s %x %1$@ %", {QString("a")}, "%s %x %1$@ %"},
        // An argument of the other kind is shown as text.
        {"%d items", {QString("many")}, "many items"},
        {"Name: %@", {qint64(-12)}, "Name: -12"},
        {"Extra arguments are ignored", {qint64(1), QString("x")}, "Extra arguments are ignored"},
        {"%@", {QString("%d %@ %%")}, "%d %@ %%"}, // an argument is never formatted again
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::formatText(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected))
            << c.format;
    EXPECT_EQ(L10n::formatText(u"%@", {text}), text);
}

TEST(L10nMnemonics, AmpersandsStayVisibleInControls) {
    const QString text = L10n::mnemonicSafe(QStringLiteral("Sync & Open"));
    EXPECT_EQ(text, QStringLiteral("Sync && Open"));
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty());
    // The counter-example: unescaped, Qt reads "&O" as Alt+O, so the empty result above comes from
    // the doubling and not from the wording.
    EXPECT_FALSE(QKeySequence::mnemonic(QStringLiteral("Sync &Open")).isEmpty());
    // Ampersands that already stand in a pair are doubled too, so a text must be escaped just
    // once. A second pass over "Sync && Open" would give four, and the control would draw two.
    EXPECT_EQ(L10n::mnemonicSafe(QStringLiteral("A && B")), QStringLiteral("A &&&& B"));

    // What a button shows: the single "&" is drawn, not taken as a shortcut.
    QPushButton button(text);
    EXPECT_TRUE(button.shortcut().isEmpty());
}
