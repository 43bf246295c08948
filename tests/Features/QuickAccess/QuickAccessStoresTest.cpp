/*
 * Checks how the quick access action settings and shortcuts survive being stored, loaded and
 * changed. Each test gives a store its own defaults file in a temporary directory, changes it
 * through the store or by writing raw values, then compares the store's answers with the stored
 * keys. A second store on the same defaults shows that a change was really written and not just
 * held in memory. Loading repairs odd values in memory and leaves the stored ones alone.
 */
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using K = QuickAccessActionKind;
using S = QuickAccessActionSlot;

namespace {

QStringList raw(const QList<K>& actions) {
    QStringList names;
    for (K a : actions)
        names << toRaw(a);
    return names;
}

// Lists the slots in enum order with a dash for an empty one, so a whole layout compares as one
// string.
QString slots(const QuickAccessActionConfigurationStore& store) {
    QStringList parts;
    for (S slot : allCases<S>())
        parts << (store.action(slot) ? toRaw(*store.action(slot)) : QStringLiteral("-"));
    return parts.join(' ');
}

} // namespace

TEST(QuickAccessActionConfiguration, LoadNormalisesStoredForms) {
    const QString defaultOrder = "copy saveOrOpen dismiss delete edit uploadToCloud pinToScreen";
    // Seven actions share six slots, so pinToScreen has none by default.
    const QString defaultSlots = "copy saveOrOpen dismiss delete edit uploadToCloud";
    // Unknown names and repeats are dropped from an order, and missing actions follow in default
    // order. No enabled list means all are enabled, an empty one means none. Slots absent from the
    // map keep their defaults, but an action sits in one slot at most: dismiss placed in centerTop
    // pushes out copy and leaves its own third slot empty. A number is no action name, so
    // topLeading keeps delete.
    const struct {
        const char* what;
        QVariant order, enabled, slotMap;
        QString expectedOrder, expectedEnabled, expectedSlots;
    } cases[] = {
        {"fresh", {}, {}, {}, defaultOrder, defaultOrder, defaultSlots},
        {"order with junk and duplicates",
         QVariantList{"edit", "copy", "nope", "copy"},
         {},
         {},
         "edit copy saveOrOpen dismiss delete uploadToCloud pinToScreen",
         "edit copy saveOrOpen dismiss delete uploadToCloud pinToScreen",
         defaultSlots},
        {"order of the wrong kind", QString("copy"), {}, {}, defaultOrder, defaultOrder, defaultSlots},
        {"empty enabled list", {}, QVariantList{}, {}, defaultOrder, "", defaultSlots},
        {"enabled with junk", {}, QVariantList{"copy", "paste"}, {}, defaultOrder, "copy", defaultSlots},
        {"one slot moves a default",
         {},
         {},
         QVariantMap{{"centerTop", "dismiss"}},
         defaultOrder,
         defaultOrder,
         "dismiss saveOrOpen - delete edit uploadToCloud"},
        {"emptied slot stays empty",
         {},
         {},
         QVariantMap{{"centerTop", ""}},
         defaultOrder,
         defaultOrder,
         "- saveOrOpen dismiss delete edit uploadToCloud"},
        {"a number among the slots",
         {},
         {},
         QVariantMap{{"centerTop", "copy"}, {"topLeading", 3}},
         defaultOrder,
         defaultOrder,
         defaultSlots},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case keeps stored values from leaking into the next.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("d.json"));
        defaults.set(QuickAccessActionConfigurationStore::orderKey, c.order);
        defaults.set(QuickAccessActionConfigurationStore::enabledKey, c.enabled);
        defaults.set(QuickAccessActionConfigurationStore::slotsKey, c.slotMap);
        // Taken after the inputs are set and before the store exists, so a key added by loading
        // would show up.
        const QStringList before = defaults.storedKeys();
        QuickAccessActionConfigurationStore store(defaults);
        EXPECT_EQ(raw(store.actionOrder()).join(' '), c.expectedOrder) << c.what;
        EXPECT_EQ(raw(store.orderedActions(false)).join(' '), c.expectedEnabled) << c.what;
        EXPECT_EQ(slots(store), c.expectedSlots) << c.what;
        EXPECT_EQ(defaults.storedKeys(), before) << c.what << ": loading writes nothing";
    }
}

TEST(QuickAccessActionConfiguration, ChangesWriteAllThreeKeys) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    QuickAccessActionConfigurationStore store(defaults);
    // The action moves rather than being copied: centerTop empties, and the displaced
    // uploadToCloud is left without a slot instead of being swapped.
    store.assignAction(K::copy, S::bottomTrailing);
    EXPECT_EQ(slots(store), "- saveOrOpen dismiss delete edit copy");
    EXPECT_EQ(store.assignedSlot(K::uploadToCloud), std::nullopt);
    store.clearSlot(S::centerBottom);
    // Empty slots are written as well, because a slot missing from the map would come back with
    // its default on the next load.
    EXPECT_EQ(defaults.dictionary(QuickAccessActionConfigurationStore::slotsKey).size(), 6);
    EXPECT_EQ(
        defaults.dictionary(QuickAccessActionConfigurationStore::slotsKey).value("centerTop").toString(), "");

    store.resetToDefaults();
    // The destination counts positions before the move: 3 is in front of delete, so copy ends up
    // at index 2 once it has left index 0.
    store.moveAction({0}, 3);
    EXPECT_EQ(raw(store.actionOrder()).join(' '),
              "saveOrOpen dismiss copy delete edit uploadToCloud pinToScreen");
    store.resetToDefaults();
    // Several actions move as a block and keep their order among themselves.
    store.moveAction({5, 6}, 0);
    EXPECT_EQ(raw(store.actionOrder()).join(' '),
              "uploadToCloud pinToScreen copy saveOrOpen dismiss delete edit");

    store.setEnabled(K::delete_, false);
    store.setEnabled(K::edit, false);
    // The enabled list is stored in the current action order, not the default one.
    EXPECT_EQ(defaults.optionalStringArray(QuickAccessActionConfigurationStore::enabledKey)->join(' '),
              "uploadToCloud pinToScreen copy saveOrOpen dismiss");
    EXPECT_EQ(store.assignedSlot(K::delete_), S::topLeading); // disabled actions keep their slot

    // Unlike a partial map found at load, a map applied here replaces the whole layout, so the
    // five slots it doesn't name become empty.
    store.applyConfiguration(std::nullopt, std::nullopt,
                             QuickAccessActionConfigurationStore::SlotAssignments{{S::topLeading, K::copy}});
    EXPECT_EQ(slots(store), "- - - copy - -");
    QuickAccessActionConfigurationStore reloaded(defaults);
    EXPECT_EQ(slots(reloaded), "- - - copy - -");
}

TEST(QuickAccessActionShortcuts, NullAndEmptyStoredShortcuts) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    {
        QuickAccessActionShortcutStore fresh(defaults);
        EXPECT_EQ(fresh.shortcut(K::copy), (ShortcutConfig{8, ModifierBits::command}));
        // Reading a default must not store it.
        EXPECT_TRUE(defaults.storedKeys().isEmpty());
        fresh.setShortcut(std::nullopt, K::copy);
        EXPECT_EQ(defaults.data("quickAccess.action.shortcut.copy"), QByteArray("null"));
    }
    // "null" means cleared and stays cleared; "" and other bytes that are no shortcut give the default.
    defaults.set("quickAccess.action.shortcut.dismiss", QByteArray(""));
    // Valid JSON, but without modifiers it is no complete shortcut.
    defaults.set("quickAccess.action.shortcut.edit", QByteArray("{\"keyCode\":14}"));
    QuickAccessActionShortcutStore reloaded(defaults);
    EXPECT_EQ(reloaded.shortcut(K::copy), std::nullopt);
    EXPECT_EQ(reloaded.shortcut(K::dismiss), (ShortcutConfig{13, ModifierBits::command}));
    EXPECT_EQ(reloaded.shortcut(K::edit), (ShortcutConfig{14, ModifierBits::command}));
    reloaded.setShortcut(ShortcutConfig{8, ModifierBits::command | ModifierBits::shift}, K::copy);
    // A temporary store reads the value back, so the change must already be in the defaults.
    EXPECT_EQ(QuickAccessActionShortcutStore(defaults).shortcut(K::copy),
              (ShortcutConfig{8, ModifierBits::command | ModifierBits::shift}));
}

TEST(QuickAccessActionShortcuts, SwitchesAndActiveBindings) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    QuickAccessActionShortcutStore store(defaults);
    // The action is enabled already, so nothing needs to be written.
    store.setEnabled(true, K::copy);
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
    store.setEnabled(false, K::pinToScreen);
    store.setEnabled(false, K::copy);
    // The stored list doesn't follow the order of the calls: pinToScreen was switched off first.
    EXPECT_EQ(defaults.optionalStringArray(QuickAccessActionShortcutStore::disabledKey),
              QStringList({"copy", "pinToScreen"}));
    // Shift alone is not enough for an active binding, and adding the function modifier rules one
    // out even with command held.
    store.setShortcut(ShortcutConfig{1, ModifierBits::shift}, K::saveOrOpen);
    store.setShortcut(ShortcutConfig{13, ModifierBits::command | ModifierBits::function}, K::dismiss);
    store.setShortcut(ShortcutConfig{14, ModifierBits::command}, K::uploadToCloud); // same as edit
    QStringList active;
    for (const auto& [action, shortcut] : store.activeBindings())
        active << toRaw(action);
    // Copy and pinToScreen are switched off, saveOrOpen and dismiss have unsuitable modifiers. Two
    // actions sharing a shortcut both stay in the list; clashes are not resolved here.
    EXPECT_EQ(active, QStringList({"delete", "edit", "uploadToCloud"}));
    store.setIsEnabled(false);
    EXPECT_TRUE(store.activeBindings().empty());

    store.resetToDefaults();
    // The reset also turns the main switch back on, or this list would still be empty. The
    // disabled list stays stored, as an empty one.
    EXPECT_EQ(store.activeBindings().size(), 7u);
    EXPECT_EQ(defaults.optionalStringArray(QuickAccessActionShortcutStore::disabledKey), QStringList());
}
