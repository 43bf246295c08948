/*
 * Checks that annotation shortcuts come from stored values with defaults behind them, and that
 * clearing, switching off and damage are each handled differently. Each test works on a
 * UserDefaults file in its own temporary folder, which the manager reads and writes. Tests of
 * persistence go through relaunch(), which flushes that file and builds a new UserDefaults and
 * manager from it. The others query the manager directly, by tool, by action or with a made-up key
 * event.
 */
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class AnnotateShortcutManagerTest : public ::testing::Test {
protected:
    // Declared before the defaults so that it is destroyed after them: the folder outlives the
    // object whose file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.json"));

    // A store as the next launch sees it: the same domain, read afresh.
    std::unique_ptr<AnnotateShortcutManager> relaunch() {
        // The next line builds the new object before the assignment destroys the old one, so the
        // values must be written out here; a write at destruction would come too late. A manager
        // made earlier was built on the replaced object, so use the returned one from here on.
        defaults->synchronize();
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.json"));
        return std::make_unique<AnnotateShortcutManager>(*defaults);
    }
};

KeyEvent key(std::uint32_t code, std::uint64_t flags) {
    KeyEvent e;
    e.keyCode = code;
    e.modifierFlags = flags;
    return e;
}

} // namespace

TEST_F(AnnotateShortcutManagerTest, FreshDomainHoldsTheDefaults) {
    AnnotateShortcutManager store(*defaults);
    EXPECT_EQ(store.shortcuts().size(), 14);
    for (AnnotationToolType tool : AnnotateShortcutManager::configurableTools())
        EXPECT_EQ(store.shortcut(tool), defaultShortcut(tool));
    EXPECT_EQ(store.shortcut(AnnotationToolType::mockup), std::nullopt);
    EXPECT_EQ(store.shortcut(AnnotateActionShortcutKind::copyAndClose), (ShortcutConfig{8, 0x300}));
    EXPECT_EQ(store.shortcut(AnnotateActionShortcutKind::togglePin), (ShortcutConfig{35, 0x1100}));
    EXPECT_EQ(store.shortcut(AnnotateActionShortcutKind::autoRedactSensitiveData), std::nullopt);
    EXPECT_EQ(store.tool(u'r'), AnnotationToolType::rectangle);
    // Lookup is case-sensitive: 'r' finds the rectangle, 'R' finds nothing.
    EXPECT_EQ(store.tool(u'R'), std::nullopt);
    EXPECT_TRUE(store.matchesCopyAndClose(key(8, EventFlags::command | EventFlags::shift)));
    // The modifiers must match in full: key code 8 with command but no shift is not this shortcut.
    EXPECT_FALSE(store.matchesCopyAndClose(key(8, EventFlags::command)));
    // Loading writes nothing.
    EXPECT_TRUE(defaults->storedKeys().isEmpty());
}

TEST_F(AnnotateShortcutManagerTest, ClearedShortcutsSurviveARestart) {
    {
        AnnotateShortcutManager store(*defaults);
        store.setShortcut(std::nullopt, AnnotationToolType::rectangle);
        store.setCopyAndCloseShortcut(std::nullopt);
        store.setAutoRedactSensitiveDataShortcut(ShortcutConfig{15, 0x100});
    }
    // Clearing stores a value instead of removing the key, since a missing key means the default.
    EXPECT_EQ(defaults->storedObject("annotate.shortcut.rectangle"), QVariant(QString("")));
    EXPECT_EQ(defaults->data("annotate.action.copyAndClose"), QByteArray("null"));
    auto store = relaunch();
    EXPECT_EQ(store->shortcut(AnnotationToolType::rectangle), std::nullopt);
    EXPECT_EQ(store->tool(u'r'), std::nullopt);
    EXPECT_EQ(store->shortcut(AnnotateActionShortcutKind::copyAndClose), std::nullopt);
    EXPECT_FALSE(store->matchesCopyAndClose(key(8, EventFlags::command | EventFlags::shift)));
    EXPECT_EQ(store->shortcut(AnnotateActionShortcutKind::autoRedactSensitiveData),
              (ShortcutConfig{15, 0x100}));
    // With the key gone, nothing says the shortcut was cleared, so the default returns.
    defaults->remove("annotate.action.copyAndClose");
    store = relaunch();
    EXPECT_EQ(store->shortcut(AnnotateActionShortcutKind::copyAndClose),
              AnnotateShortcutManager::defaultCopyAndClose);
}

TEST_F(AnnotateShortcutManagerTest, MalformedStoredValuesFallBack) {
    // A longer string is cut to its first character: "xyz" gives 'x'.
    defaults->set("annotate.shortcut.text", QString("xyz"));
    defaults->set("annotate.action.toggleSidebar", QByteArray("{not json"));
    defaults->set("shortcuts.disabledAnnotateToolShortcuts", QStringList{"blur", "laser"});
    // A plain string where a list is expected counts as no list, so togglePin stays enabled.
    defaults->set("shortcuts.disabledAnnotateActionShortcuts", QString("togglePin"));
    auto store = relaunch();
    EXPECT_EQ(store->shortcut(AnnotationToolType::text), QChar(u'x'));
    EXPECT_EQ(store->shortcut(AnnotateActionShortcutKind::toggleSidebar),
              AnnotateShortcutManager::defaultToggleSidebar);
    EXPECT_EQ(store->disabledToolShortcuts(), QSet<AnnotationToolType>{AnnotationToolType::blur});
    EXPECT_TRUE(store->disabledActionShortcuts().isEmpty());
    // The unknown name goes at the next save of the set.
    store->setShortcutEnabled(false, AnnotationToolType::oval);
    EXPECT_EQ(defaults->optionalStringArray("shortcuts.disabledAnnotateToolShortcuts"),
              (QStringList{"blur", "oval"}));
}

TEST_F(AnnotateShortcutManagerTest, SwitchedOffShortcutsKeepTheirValueButNeverMatch) {
    AnnotateShortcutManager store(*defaults);
    store.setShortcutEnabled(false, AnnotationToolType::blur);
    EXPECT_EQ(store.shortcut(AnnotationToolType::blur), QChar(u'b'));
    // Blur keeps 'b' while off, but the key no longer selects it, which leaves 'b' free for the
    // pencil below.
    EXPECT_EQ(store.tool(u'b'), std::nullopt);
    store.setShortcut(QChar(u'b'), AnnotationToolType::pencil);
    // Blur and pencil both hold 'b' now; only the enabled pencil is reported.
    EXPECT_EQ(store.conflictingTool(u'b', AnnotationToolType::crop), AnnotationToolType::pencil);
    EXPECT_EQ(store.conflictingTool(u'b', AnnotationToolType::pencil), std::nullopt);
    store.setShortcutEnabled(true, AnnotationToolType::blur);
    // Enabling blur again does not take 'b' from the pencil, so the two now conflict.
    EXPECT_EQ(store.conflictingTool(u'b', AnnotationToolType::pencil), AnnotationToolType::blur);
    // Enabling an enabled tool writes nothing.
    defaults->remove("shortcuts.disabledAnnotateToolShortcuts");
    // The key was removed first, so any write by this call would bring it back and show.
    store.setShortcutEnabled(true, AnnotationToolType::blur);
    EXPECT_FALSE(defaults->hasStoredValue("shortcuts.disabledAnnotateToolShortcuts"));

    store.setActionShortcutEnabled(false, AnnotateActionShortcutKind::cloudUpload);
    EXPECT_FALSE(store.matchesCloudUpload(key(32, EventFlags::command)));
    EXPECT_EQ(store.shortcut(AnnotateActionShortcutKind::cloudUpload),
              AnnotateShortcutManager::defaultCloudUpload);
}
