// The quick-access tables: export, default document and import. The stack's settings go through
// its stores; only play_sounds is a plain defaults key.
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Services/SoundManager.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"
#include "ZelkConfigurationQuickAccessStores.h"
#include "ZelkConfigurationStores.h"

// Named: the unity build shares one scope with the other sections.
namespace quick_access_section {

using QuickAccessSetting = ZelkConfigurationQuickAccessStores::Setting;

// Serves as the list of accepted names for slots, swipes and the action arrays, and its order is
// also the default actions_order. Moving a name therefore changes the default document.
const QStringList actionNames{QStringLiteral("copy"),       QStringLiteral("saveOrOpen"),
                              QStringLiteral("dismiss"),    QStringLiteral("delete"),
                              QStringLiteral("edit"),       QStringLiteral("uploadToCloud"),
                              QStringLiteral("pinToScreen")};
// These words are matched exactly, case included, when a file is imported.
const QStringList positions{QStringLiteral("topLeft"), QStringLiteral("topRight"),
                            QStringLiteral("bottomLeft"), QStringLiteral("bottomRight")};
const QStringList trackpadModes{QStringLiteral("natural"), QStringLiteral("inverted")};
const QStringList animationStyles{QStringLiteral("slide"), QStringLiteral("scale")};

// Ties the slot name used in the stores (`raw`) to its spelling in the file (`key`) and to the
// action the default document gives it (`fallback`). For example, center_top in the file is
// centerTop in the assignments and starts as copy.
struct SlotKey {
    const char* raw;
    const char* key;
    const char* fallback;
};
constexpr SlotKey slotKeys[] = {
    {"centerTop", "center_top", "copy"},         {"centerBottom", "center_bottom", "saveOrOpen"},
    {"topTrailing", "top_trailing", "dismiss"},  {"topLeading", "top_leading", "delete"},
    {"bottomLeading", "bottom_leading", "edit"}, {"bottomTrailing", "bottom_trailing", "uploadToCloud"},
};

// Chooses how the exporter converts a stored QVariant before writing it. The importer and the
// default document do not walk this table, so a new setting needs an entry here, a line in the
// default document and a collecting call.
enum class Kind { flag, number, word };
struct Entry {
    const char* key;
    QuickAccessSetting setting;
    Kind kind;
};
// The table's keys in file order, play_sounds aside (it follows enabled).
constexpr Entry entries[] = {
    {"enabled", QuickAccessSetting::enabled, Kind::flag},
    {"position", QuickAccessSetting::position, Kind::word},
    {"auto_dismiss", QuickAccessSetting::autoDismiss, Kind::flag},
    {"auto_dismiss_delay", QuickAccessSetting::autoDismissDelay, Kind::number},
    {"pause_countdown_on_hover", QuickAccessSetting::pauseCountdownOnHover, Kind::flag},
    {"overlay_scale", QuickAccessSetting::overlayScale, Kind::number},
    {"drag_drop", QuickAccessSetting::dragDrop, Kind::flag},
    {"two_finger_swipe_to_dismiss", QuickAccessSetting::twoFingerSwipeToDismiss, Kind::flag},
    {"swipe_sensitivity", QuickAccessSetting::swipeSensitivity, Kind::number},
    {"trackpad_swipe_mode", QuickAccessSetting::trackpadSwipeMode, Kind::word},
    {"swipe_left_action", QuickAccessSetting::swipeLeftAction, Kind::word},
    {"swipe_right_action", QuickAccessSetting::swipeRightAction, Kind::word},
    {"hide_card_when_window_open", QuickAccessSetting::hideCardWhenWindowOpen, Kind::flag},
    {"animation_style", QuickAccessSetting::animationStyle, Kind::word},
};

// Builds the reader's path for a key directly in the table: "enabled" gives quick_access, enabled.
QStringList q(const QString& key) {
    return {QStringLiteral("quick_access"), key};
}

// Drops unknown names without raising an issue, and keeps order and repeats: copy, foo, edit
// becomes copy, edit. A list holding nothing but unknown names becomes an empty list, which still
// counts as given.
QStringList knownActions(const QStringList& names) {
    QStringList known;
    for (const QString& name : names)
        if (actionNames.contains(name))
            known << name;
    return known;
}

} // namespace quick_access_section

namespace ZelkConfigurationExporter {

void writeQuickAccess(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores) {
    using namespace quick_access_section;
    // Writes the current values in the order of `entries`, then the two action arrays, then the
    // slots. The slots come last because in TOML any key after the quick_access.slots header would
    // belong to that table.
    const ZelkConfigurationQuickAccessStores& s = stores.quickAccessStores();
    writer.section(QStringLiteral("quick_access"));
    for (const Entry& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        const QVariant value = s.value(entry.setting);
        switch (entry.kind) {
        case Kind::flag:
            writer.value(key, value.toBool());
            break;
        case Kind::number:
            writer.value(key, value.toDouble());
            break;
        case Kind::word:
            writer.value(key, value.toString());
            break;
        }
        // play_sounds lives in the defaults and not in the stores, so it has no entry and is
        // slipped in after enabled.
        if (entry.setting == QuickAccessSetting::enabled)
            writer.value(QStringLiteral("play_sounds"), SoundManager::quickAccessPlaySounds.read(defaults));
    }
    const ZelkConfigurationQuickAccessStores::ActionConfiguration actions = s.actionConfiguration();
    writer.stringArray(QStringLiteral("actions_order"), actions.order);
    // Sorting a copy gives the same text for the same set of actions, whatever order the store
    // holds. actions_order is left unsorted because there the order is the setting.
    QStringList enabled = actions.enabled;
    enabled.sort();
    writer.stringArray(QStringLiteral("enabled_actions"), enabled);
    writer.section(QStringLiteral("quick_access.slots"));
    // All six slots are written, and one without an action gets an empty string. quickAccessSlots
    // reads that back as a slot that is named but left unassigned.
    for (const SlotKey& slot : slotKeys)
        writer.value(QString::fromLatin1(slot.key),
                     actions.slotAssignments.value(QString::fromLatin1(slot.raw)));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

void writeQuickAccess(SimpleTOMLWriter& writer) {
    using namespace quick_access_section;
    // These are fixed values, independent of any store, in the same key order as the export. The
    // numbers must stay within the limits collectQuickAccess passes: 10 lies in 3 to 30, and 1.0
    // lies in both 0.75 to 1.5 and 0.5 to 3.0.
    writer.section(QStringLiteral("quick_access"));
    writer.value(QStringLiteral("enabled"), false);
    writer.value(QStringLiteral("play_sounds"), false);
    writer.value(QStringLiteral("position"), "bottomRight");
    writer.value(QStringLiteral("auto_dismiss"), true);
    writer.value(QStringLiteral("auto_dismiss_delay"), 10);
    writer.value(QStringLiteral("pause_countdown_on_hover"), true);
    writer.value(QStringLiteral("overlay_scale"), 1.0);
    writer.value(QStringLiteral("drag_drop"), true);
    writer.value(QStringLiteral("two_finger_swipe_to_dismiss"), true);
    writer.value(QStringLiteral("swipe_sensitivity"), 1.0);
    writer.value(QStringLiteral("trackpad_swipe_mode"), "inverted");
    writer.value(QStringLiteral("swipe_left_action"), "dismiss");
    writer.value(QStringLiteral("swipe_right_action"), "dismiss");
    writer.value(QStringLiteral("hide_card_when_window_open"), true);
    writer.value(QStringLiteral("animation_style"), "slide");
    // All seven actions are listed and enabled, though pinToScreen is no slot's fallback.
    writer.stringArray(QStringLiteral("actions_order"), actionNames);
    QStringList sorted = actionNames;
    sorted.sort();
    writer.stringArray(QStringLiteral("enabled_actions"), sorted);
    writer.section(QStringLiteral("quick_access.slots"));
    for (const SlotKey& slot : slotKeys)
        writer.value(QString::fromLatin1(slot.key), slot.fallback);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

std::optional<ZelkConfigurationQuickAccessStores::SlotAssignments>
quickAccessSlots(ZelkConfigurationReader& reader) {
    using namespace quick_access_section;
    // Tells a file that names no slot from one that names slots but leaves them empty. With
    // center_top = "" alone the result is an empty map; with no slot key at all it is nullopt, and
    // the slots count as not mentioned.
    bool named = false;
    ZelkConfigurationQuickAccessStores::SlotAssignments assignments;
    for (const SlotKey& slot : slotKeys) {
        const QString key = QString::fromLatin1(slot.key);
        const std::optional<QString> action =
            reader.string(QStringLiteral("quick_access"), QStringLiteral("slots"), key);
        if (!action)
            continue;
        named = true;
        if (action->isEmpty())
            continue;
        if (!actionNames.contains(*action)) {
            // The loop goes on after a refusal, so two misspelt slots give two issues in one pass.
            reader.error(QStringLiteral("quick_access.slots.") + key +
                         QStringLiteral(" is not a known Quick Access action"));
            continue;
        }
        assignments.insert(QString::fromLatin1(slot.raw), *action);
    }
    return named ? std::optional(assignments) : std::nullopt;
}

void collectQuickAccess(ZelkConfigurationReader& reader, UserDefaults& defaults,
                        ZelkConfigurationStores& stores, ZelkConfigurationMutations& mutations) {
    using namespace quick_access_section;
    // The mutations run after this function has returned, so they copy this pointer and not a
    // reference to a local. The stores must outlive them.
    ZelkConfigurationQuickAccessStores* const s = &stores.quickAccessStores();
    // The generic parameter lets one helper serve both the bool and the double collectors.
    auto set = [s](QuickAccessSetting setting) {
        return [s, setting](const auto& value) { s->setValue(setting, value); };
    };
    // A refused word of these three ends the section; its later keys are not read.
    auto word = [&](const char* key, QuickAccessSetting setting, const QStringList& allowed,
                    const QString& issue) {
        // An absent key returns true, since leaving a key out is no refusal and the section
        // continues.
        const std::optional<QString> text = reader.string(q(QString::fromLatin1(key)));
        if (!text)
            return true;
        if (!allowed.contains(*text)) {
            reader.error(issue);
            return false;
        }
        // The text is copied into the mutation because the optional is gone by the time it runs.
        mutations.push_back([s, setting, value = *text] { s->setValue(setting, value); });
        return true;
    };
    // Accepts "none" besides the seven actions. Unlike `word`, a refusal here adds its issue and
    // lets the section continue.
    auto swipe = [&](const char* key, QuickAccessSetting setting) {
        const std::optional<QString> text = reader.string(q(QString::fromLatin1(key)));
        if (!text)
            return;
        if (*text != QStringLiteral("none") && !actionNames.contains(*text)) {
            reader.error(QStringLiteral("quick_access.%1 is invalid").arg(QLatin1String(key)));
            return;
        }
        mutations.push_back([s, setting, value = *text] { s->setValue(setting, value); });
    };

    collectBool(reader, q(QStringLiteral("enabled")), mutations, set(QuickAccessSetting::enabled));
    collectBool(reader, q(QStringLiteral("play_sounds")), mutations,
                storeInto(defaults, SoundManager::quickAccessPlaySounds));
    // With position = "center", one issue is added and a bad animation_style further down goes
    // unreported until position is corrected. Mutations queued before the return stay in the
    // vector; the error is what keeps them from being applied.
    if (!word("position", QuickAccessSetting::position, positions,
              QStringLiteral("quick_access.position is invalid")))
        return;
    collectBool(reader, q(QStringLiteral("auto_dismiss")), mutations, set(QuickAccessSetting::autoDismiss));
    // The limits apply on import alone; the exporter writes the stored number as it is.
    collectDouble(reader, q(QStringLiteral("auto_dismiss_delay")), 3, 30, mutations,
                  set(QuickAccessSetting::autoDismissDelay));
    collectBool(reader, q(QStringLiteral("pause_countdown_on_hover")), mutations,
                set(QuickAccessSetting::pauseCountdownOnHover));
    collectDouble(reader, q(QStringLiteral("overlay_scale")), 0.75, 1.5, mutations,
                  set(QuickAccessSetting::overlayScale));
    collectBool(reader, q(QStringLiteral("drag_drop")), mutations, set(QuickAccessSetting::dragDrop));
    collectBool(reader, q(QStringLiteral("two_finger_swipe_to_dismiss")), mutations,
                set(QuickAccessSetting::twoFingerSwipeToDismiss));
    collectDouble(reader, q(QStringLiteral("swipe_sensitivity")), 0.5, 3.0, mutations,
                  set(QuickAccessSetting::swipeSensitivity));
    if (!word("trackpad_swipe_mode", QuickAccessSetting::trackpadSwipeMode, trackpadModes,
              QStringLiteral("quick_access.trackpad_swipe_mode must be natural or inverted")))
        return;
    swipe("swipe_left_action", QuickAccessSetting::swipeLeftAction);
    swipe("swipe_right_action", QuickAccessSetting::swipeRightAction);
    collectBool(reader, q(QStringLiteral("hide_card_when_window_open")), mutations,
                set(QuickAccessSetting::hideCardWhenWindowOpen));
    // The last early return: a refused style also leaves the action arrays and the slots unread.
    if (!word("animation_style", QuickAccessSetting::animationStyle, animationStyles,
              QStringLiteral("quick_access.animation_style must be slide or scale")))
        return;

    std::optional<QStringList> order = reader.stringArray(q(QStringLiteral("actions_order")));
    std::optional<QStringList> enabled = reader.stringArray(q(QStringLiteral("enabled_actions")));
    // Filtering only a list that is present keeps "not mentioned" (nullopt) distinct from "given
    // but empty".
    if (order)
        order = knownActions(*order);
    if (enabled)
        enabled = knownActions(*enabled);
    const auto assignments = quickAccessSlots(reader);
    // Order, enabled set and slots go to the store in one call, so it receives them together. For
    // a file with just actions_order = ["edit", "foo", "copy"], the call gets edit, copy as the
    // order and nullopt for the other two. With none of the three present, no mutation is added.
    if (order || enabled || assignments)
        mutations.push_back(
            [s, order, enabled, assignments] { s->applyActionConfiguration(order, enabled, assignments); });
}

} // namespace ZelkConfigurationImporter
