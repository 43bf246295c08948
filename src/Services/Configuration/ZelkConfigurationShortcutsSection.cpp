// The shortcuts tables: export, default document and import. Key and modifier names go through the
// codec; the values go through the stores' own setters, which persist and register them.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"
#include "ZelkConfigurationShortcutCodec.h"
#include "ZelkConfigurationShortcutStores.h"
#include "ZelkConfigurationStores.h"

#include <QSet>
#include <algorithm>

// Named: the unity build shares one scope with the other sections.
namespace shortcuts_section {

using Codec = ZelkConfigurationShortcutCodec;

// One action as the stores name it. The same raw value yields the action's table name through
// configKey, so renaming it changes both the store key and the file format. Import doesn't use the
// fallback: a key missing from the file leaves the current binding alone.
struct NamedShortcut {
    const char* raw;
    std::optional<ShortcutConfig> fallback; // what the default document binds
};

// Card actions, with the card's default shortcuts (all with command).
const NamedShortcut cardActions[] = {
    {"copy", ShortcutConfig{8, ModifierBits::command}},
    {"saveOrOpen", ShortcutConfig{1, ModifierBits::command}},
    {"dismiss", ShortcutConfig{13, ModifierBits::command}},
    {"delete", ShortcutConfig{51, ModifierBits::command}},
    {"edit", ShortcutConfig{14, ModifierBits::command}},
    {"uploadToCloud", ShortcutConfig{32, ModifierBits::command}},
    {"pinToScreen", ShortcutConfig{35, ModifierBits::command}},
};

// An action without a fallback is still written to the default document, as enabled with an empty
// key and no modifiers. Read back, that clears the binding but leaves the switch on.
const NamedShortcut editorActions[] = {
    {"copyAndClose", ShortcutConfig{8, ModifierBits::command | ModifierBits::shift}},
    {"toggleSidebar", ShortcutConfig{11, ModifierBits::command}},
    {"togglePin", ShortcutConfig{35, ModifierBits::command | ModifierBits::control}},
    {"cloudUpload", ShortcutConfig{32, ModifierBits::command}},
    {"autoRedactSensitiveData", std::nullopt},
};

// Unlike the actions, a tool's raw value is used unchanged as its key in the file, so
// "filledRectangle" keeps its capital there.
struct ToolKey {
    const char* raw;
    char fallback;
};
// The tools with a one-key shortcut in the file, in its order.
constexpr ToolKey toolKeys[] = {
    {"crop", 'c'},      {"selection", 'v'}, {"rectangle", 'r'}, {"filledRectangle", 'f'}, {"oval", 'o'},
    {"arrow", 'a'},     {"line", 'l'},      {"text", 't'},      {"highlighter", 'h'},     {"blur", 'b'},
    {"spotlight", 's'}, {"counter", 'n'},   {"watermark", 'w'}, {"pencil", 'p'},
};
// Every tool the disabled list may name; the last two have no key here.
const QStringList allToolNames{QStringLiteral("selection"),   QStringLiteral("crop"),
                               QStringLiteral("rectangle"),   QStringLiteral("filledRectangle"),
                               QStringLiteral("oval"),        QStringLiteral("arrow"),
                               QStringLiteral("line"),        QStringLiteral("text"),
                               QStringLiteral("highlighter"), QStringLiteral("blur"),
                               QStringLiteral("spotlight"),   QStringLiteral("counter"),
                               QStringLiteral("watermark"),   QStringLiteral("pencil"),
                               QStringLiteral("mockup"),      QStringLiteral("tag")};

const QString shortcutsTable = QStringLiteral("shortcuts");

// "saveOrOpen" → "save_or_open": the table key of a raw value.
QString configKey(const QString& raw) {
    // The conversion runs one way only. Import doesn't turn file keys back into raw values; it
    // computes the expected key from each known raw value and looks that up. Each capital gets its
    // own underscore, so "uploadToCloud" gives "upload_to_cloud", and a leading capital would give
    // a leading underscore.
    QString key;
    for (const QChar c : raw) {
        if (c.isUpper()) {
            key += u'_';
            key += c.toLower();
        } else {
            key += c;
        }
    }
    return key;
}

Codec::KeyCombination combination(const ShortcutConfig& shortcut) {
    return {shortcut.keyCode, shortcut.modifiers};
}

ShortcutConfig config(Codec::KeyCombination combination) {
    return {combination.keyCode, combination.modifiers};
}

// Key and modifiers are written even when there is no shortcut, as an empty string and an empty
// list. The difference matters on import, where an empty key clears the binding and an absent key
// leaves it as it is. The switch is passed separately, so a disabled shortcut can keep its keys in
// the file.
void writeShortcutTable(SimpleTOMLWriter& writer, const QString& table, bool enabled,
                        const std::optional<ShortcutConfig>& shortcut) {
    writer.section(table);
    writer.value(QStringLiteral("enabled"), enabled);
    writer.value(QStringLiteral("key"), shortcut ? Codec::exportKey(combination(*shortcut)) : QString());
    writer.stringArray(QStringLiteral("modifiers"),
                       shortcut ? Codec::exportModifiers(combination(*shortcut)) : QStringList());
}

QString globalTable(GlobalShortcutKind kind) {
    return QStringLiteral("shortcuts.global.") + configKey(toRaw(kind));
}
QString cardActionTable(const char* raw) {
    return QStringLiteral("shortcuts.quick_access.card_actions.") + configKey(QString::fromLatin1(raw));
}
QString editorActionTable(const char* raw) {
    return QStringLiteral("shortcuts.annotate_actions.") + configKey(QString::fromLatin1(raw));
}
// Splits on every dot, so no single part of a table name may contain one.
// "shortcuts.overlay.area_application_capture" becomes three path parts.
QStringList pathOf(const QString& table) {
    return table.split(u'.');
}

// Area gets key code 0 (A) with command and shift, recording gets 15 (R) with shift and option.
// The other kinds start unbound.
std::optional<ShortcutConfig> defaultGlobalShortcut(GlobalShortcutKind kind) {
    if (kind == GlobalShortcutKind::area)
        return ShortcutConfig{0, ModifierBits::command | ModifierBits::shift};
    if (kind == GlobalShortcutKind::recording)
        return ShortcutConfig{15, ModifierBits::shift | ModifierBits::option};
    return std::nullopt;
}

// The three keys of a shortcut table, each present only with the right kind.
struct ShortcutKeys {
    std::optional<bool> enabled;
    // An empty string counts as present and means cleared, while no value means the file doesn't
    // give a usable key. The collectors below treat the two differently, so they must not be
    // merged.
    std::optional<QString> key;
    std::optional<QStringList> modifiers;
};

ShortcutKeys readShortcutKeys(ZelkConfigurationReader& reader, const QStringList& table) {
    return {reader.bool_(table + QStringList{QStringLiteral("enabled")}),
            reader.string(table + QStringList{QStringLiteral("key")}),
            reader.stringArray(table + QStringList{QStringLiteral("modifiers")})};
}

// The caller must have checked that the key is present, because it is dereferenced here without a
// test. Missing modifiers count as an empty list, which is then refused: "C" alone gives nothing,
// "C" with "shift" gives a shortcut.
std::optional<ShortcutConfig> requiredModifierShortcut(const ShortcutKeys& keys) {
    const auto read = Codec::shortcut(*keys.key, keys.modifiers.value_or(QStringList()), true);
    return read ? std::optional(config(*read)) : std::nullopt;
}

} // namespace shortcuts_section

namespace ZelkConfigurationExporter {

void writeShortcuts(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores) {
    using namespace shortcuts_section;
    // Export reads the live settings: the overlay keys come from the user defaults, everything
    // else from the shortcut stores.
    ZelkConfigurationShortcutStores& s = stores.shortcutStores();
    writer.section(shortcutsTable);
    writer.value(QStringLiteral("enabled"), s.globalShortcutsEnabled());
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        writeShortcutTable(writer, globalTable(kind), s.isGlobalShortcutEnabled(kind),
                           s.globalShortcut(kind));

    // The overlay settings have no separate switch, so `enabled` is derived from whether a key is
    // set. A cleared key is written as false with an empty key, which import reads as cleared
    // again.
    const auto overlay = [&](const char* table, std::optional<CaptureOverlayShortcut> shortcut) {
        writeShortcutTable(
            writer, QStringLiteral("shortcuts.overlay.") + QLatin1String(table), shortcut.has_value(),
            shortcut ? std::optional(ShortcutConfig{shortcut->keyCode, shortcut->modifiers}) : std::nullopt);
    };
    overlay("area_application_capture", CaptureOverlayShortcutSettings::applicationCaptureShortcut(defaults));
    overlay("recording_application_capture",
            CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(defaults));

    writeShortcutTable(writer, QStringLiteral("shortcuts.quick_access.edit_latest_capture"),
                       s.openEditorShortcutEnabled(), s.openEditorShortcut());
    // The master switch has to be written before the loop opens the actions' own tables. In TOML a
    // key belongs to the last table header above it, so written later it would land in the last
    // action's table.
    writer.section(QStringLiteral("shortcuts.quick_access.card_actions"));
    writer.value(QStringLiteral("enabled"), s.cardActionShortcutsEnabled());
    for (const NamedShortcut& action : cardActions) {
        const QString raw = QString::fromLatin1(action.raw);
        writeShortcutTable(writer, cardActionTable(action.raw), s.isCardActionShortcutEnabled(raw),
                           s.cardActionShortcut(raw));
    }

    // The switched-off names, sorted.
    const auto writeDisabled = [&](const auto& entries, auto isEnabled) {
        // Works for tools and editor actions alike because both entry types have a `raw` member.
        // Sorting makes the list independent of the order of the tables above.
        QStringList names;
        for (const auto& entry : entries)
            if (!isEnabled(QString::fromLatin1(entry.raw)))
                names << QString::fromLatin1(entry.raw);
        names.sort();
        writer.stringArray(QStringLiteral("disabled"), names);
    };
    writer.section(QStringLiteral("shortcuts.annotate_tools"));
    // Only tools with a key in toolKeys are asked, so an export doesn't list "mockup" or "tag" as
    // disabled, although import accepts both names.
    writeDisabled(toolKeys, [&](const QString& raw) { return s.isAnnotateToolShortcutEnabled(raw); });
    for (const ToolKey& tool : toolKeys) {
        const std::optional<QChar> character = s.annotateToolShortcut(QString::fromLatin1(tool.raw));
        writer.value(QString::fromLatin1(tool.raw), character ? QString(*character) : QString());
    }

    writer.section(QStringLiteral("shortcuts.annotate_actions"));
    // An editor action's state is written twice, in this list and as `enabled` in its own table.
    // On import the table's value wins, so adding a name to the list of an exported file has no
    // effect while that action's own `enabled` line remains.
    writeDisabled(editorActions, [&](const QString& raw) { return s.isAnnotateActionShortcutEnabled(raw); });
    for (const NamedShortcut& action : editorActions) {
        const QString raw = QString::fromLatin1(action.raw);
        writeShortcutTable(writer, editorActionTable(action.raw), s.isAnnotateActionShortcutEnabled(raw),
                           s.annotateActionShortcut(raw));
    }
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

// Uses fixed values only and takes neither stores nor defaults, so the result doesn't depend on
// the user's settings. It must keep the same table names and keys as the export, since the same
// import code reads both.
void writeShortcuts(SimpleTOMLWriter& writer) {
    using namespace shortcuts_section;
    writer.section(shortcutsTable);
    writer.value(QStringLiteral("enabled"), true);
    // Unbound kinds are written as enabled too, with an empty key. Importing that clears the
    // binding and leaves the kind switched on.
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        writeShortcutTable(writer, globalTable(kind), true, defaultGlobalShortcut(kind));
    // Key code 0 is the A key, not an empty shortcut. It has no modifier, which the overlay reader
    // accepts and the global one would refuse.
    const ShortcutConfig keyA{0, 0};
    writeShortcutTable(writer, QStringLiteral("shortcuts.overlay.area_application_capture"), true, keyA);
    writeShortcutTable(writer, QStringLiteral("shortcuts.overlay.recording_application_capture"), true, keyA);
    // Written switched off but with its keys, code 36 (Return) with command. Import stores both,
    // so switching it on later needs no new binding.
    writeShortcutTable(writer, QStringLiteral("shortcuts.quick_access.edit_latest_capture"), false,
                       ShortcutConfig{36, ModifierBits::command});
    writer.section(QStringLiteral("shortcuts.quick_access.card_actions"));
    writer.value(QStringLiteral("enabled"), true);
    for (const NamedShortcut& action : cardActions)
        writeShortcutTable(writer, cardActionTable(action.raw), true, action.fallback);
    writer.section(QStringLiteral("shortcuts.annotate_tools"));
    writer.stringArray(QStringLiteral("disabled"), {});
    for (const ToolKey& tool : toolKeys)
        writer.value(QString::fromLatin1(tool.raw), QString(QChar::fromLatin1(tool.fallback)));
    writer.section(QStringLiteral("shortcuts.annotate_actions"));
    writer.stringArray(QStringLiteral("disabled"), {});
    for (const NamedShortcut& action : editorActions)
        writeShortcutTable(writer, editorActionTable(action.raw), true, action.fallback);
}

} // namespace ZelkConfigurationDefaultDocument

namespace shortcuts_section {

// Queues the changes for one global kind and applies nothing itself. The queued lambdas hold the
// store by pointer and their values by copy, so the store must live until they have run. Each path
// that reports an error returns before queueing anything, so a refused table doesn't change its
// switch either.
void collectGlobalShortcut(ZelkConfigurationReader& reader, GlobalShortcutKind kind,
                           ZelkConfigurationShortcutStores* s, ZelkConfigurationMutations& mutations) {
    const QString table = globalTable(kind);
    const ShortcutKeys keys = readShortcutKeys(reader, pathOf(table));
    if (keys.key && keys.key->isEmpty()) {
        // Empty means cleared. The export writes an unbound kind as enabled, so the switch follows
        // `enabled`: otherwise every edit of the file would switch the unbound kinds off. Without
        // `enabled` a cleared kind is switched off.
        mutations.push_back([s, kind, on = keys.enabled.value_or(false)] {
            s->setGlobalShortcut(kind, std::nullopt);
            s->setGlobalShortcutEnabled(on, kind);
        });
        return;
    }
    if (keys.key) {
        const std::optional<ShortcutConfig> shortcut = requiredModifierShortcut(keys);
        if (!shortcut) {
            reader.error(table + QStringLiteral(" has an invalid shortcut"));
            return;
        }
        // The binding is queued before the switch. Without `enabled` only the binding changes, and
        // the kind stays on or off as it was.
        mutations.push_back([s, kind, value = *shortcut] { s->setGlobalShortcut(kind, value); });
        if (keys.enabled)
            mutations.push_back([s, kind, on = *keys.enabled] { s->setGlobalShortcutEnabled(on, kind); });
        return;
    }
    // Modifiers can't be applied to the binding already stored, so they are refused without a key,
    // even when `enabled` is given as well.
    if (keys.modifiers) {
        reader.error(table + QStringLiteral(".modifiers requires key"));
        return;
    }
    // A table with only `enabled = false` reaches this point and switches the kind off while its
    // binding stays.
    if (keys.enabled)
        mutations.push_back([s, kind, on = *keys.enabled] { s->setGlobalShortcutEnabled(on, kind); });
}

void collectOverlayShortcut(ZelkConfigurationReader& reader, const QString& table,
                            ZelkConfigurationMutations& mutations,
                            const std::function<void(const std::optional<CaptureOverlayShortcut>&)>& apply) {
    // `enabled` is compared as an optional below, so an absent value equals neither true nor
    // false. The first test therefore holds when it is absent or true, and the second one only
    // when it is really false.
    const ShortcutKeys keys = readShortcutKeys(reader, pathOf(table));
    // Switched off or empty, the key is stored as cleared: the overlay keys have no off state.
    if (!keys.key && keys.enabled != false) {
        // With no key and not switched off, there are three outcomes. Modifiers alone are an
        // error. `enabled = true` alone is an error too, because switching off clears the key and
        // there may be none left to turn on. A table with none of the three changes nothing and
        // reports nothing.
        if (keys.modifiers)
            reader.error(table + QStringLiteral(".modifiers requires key"));
        else if (keys.enabled)
            reader.error(table + QStringLiteral(" has an invalid shortcut"));
        return;
    }
    // The order of the two tests matters: the key can be absent here only when `enabled` is false,
    // so the first test protects the dereference in the second. A switched-off table is cleared
    // without its key name being parsed.
    if (keys.enabled == false || keys.key->isEmpty()) {
        // Captures `apply` by value, since the parameter is a reference that may no longer be
        // valid when the change runs.
        mutations.push_back([apply] { apply(std::nullopt); });
        return;
    }
    // A bare key is allowed here: "A" without modifiers gives code 0 and mask 0.
    const auto read = Codec::overlayShortcut(*keys.key, keys.modifiers.value_or(QStringList()));
    if (!read) {
        reader.error(table + QStringLiteral(" has an invalid shortcut"));
        return;
    }
    mutations.push_back(
        [apply, value = CaptureOverlayShortcut{read->keyCode, read->modifiers}] { apply(value); });
}

void collectQuickAccessShortcut(ZelkConfigurationReader& reader, ZelkConfigurationShortcutStores* s,
                                ZelkConfigurationMutations& mutations) {
    const QString table = QStringLiteral("shortcuts.quick_access.edit_latest_capture");
    const ShortcutKeys keys = readShortcutKeys(reader, pathOf(table));
    // Modifiers on their own are passed over without an error here, unlike in the global and
    // overlay tables.
    if (!keys.enabled && !keys.key)
        return;
    // An empty key wins over `enabled = true`, so the switch goes off in either case. Global kinds
    // differ: there the switch follows `enabled`.
    if (keys.key && keys.key->isEmpty()) {
        // Cleared: a hot key without keys cannot be on.
        mutations.push_back([s] {
            s->setOpenEditorShortcutEnabled(false);
            s->setOpenEditorShortcut(std::nullopt);
        });
        return;
    }
    // The export writes the switch and the keys apart (off keeps its keys), so they are read apart;
    // keys alone leave the switch as it is.
    if (keys.enabled)
        mutations.push_back([s, on = *keys.enabled] { s->setOpenEditorShortcutEnabled(on); });
    if (!keys.key)
        return;
    // The switch change is already queued at this point, so a refused key reports its error but
    // doesn't withdraw that change.
    const std::optional<ShortcutConfig> shortcut = requiredModifierShortcut(keys);
    if (!shortcut) {
        reader.error(table + QStringLiteral(" has an invalid shortcut"));
        return;
    }
    mutations.push_back([s, value = *shortcut] { s->setOpenEditorShortcut(value); });
}

void collectQuickAccessCardActionShortcuts(ZelkConfigurationReader& reader,
                                           ZelkConfigurationShortcutStores* s,
                                           ZelkConfigurationMutations& mutations) {
    ZelkConfigurationImporter::collectBool(reader,
                                           {shortcutsTable, QStringLiteral("quick_access"),
                                            QStringLiteral("card_actions"), QStringLiteral("enabled")},
                                           mutations, [s](bool on) { s->setCardActionShortcutsEnabled(on); });
    for (const NamedShortcut& action : cardActions) {
        const QString raw = QString::fromLatin1(action.raw);
        const QString table = cardActionTable(action.raw);
        const ShortcutKeys keys = readShortcutKeys(reader, pathOf(table));
        // The switch is queued before the key is looked at, so it takes effect separately from a
        // cleared or refused key. Clearing the key below doesn't switch the action off.
        if (keys.enabled)
            mutations.push_back([s, raw, on = *keys.enabled] { s->setCardActionShortcutEnabled(raw, on); });
        if (!keys.key)
            continue;
        if (keys.key->isEmpty()) {
            mutations.push_back([s, raw] { s->setCardActionShortcut(raw, std::nullopt); });
            continue;
        }
        // The card's keys act in our own windows: shift alone would shadow typing.
        constexpr quint32 required = ModifierBits::command | ModifierBits::option | ModifierBits::control;
        // Checked in two steps: the helper refuses a shortcut with no modifier, then the mask
        // refuses one with shift only. Shift with C leaves 0 after masking and is an error, while
        // command and shift with C passes.
        const std::optional<ShortcutConfig> shortcut = requiredModifierShortcut(keys);
        if (!shortcut || (shortcut->modifiers & required) == 0) {
            reader.error(table + QStringLiteral(" has an invalid shortcut"));
            continue;
        }
        mutations.push_back([s, raw, value = *shortcut] { s->setCardActionShortcut(raw, value); });
    }
}

// The names of `disabled` known to `known`; nothing when the key is absent.
std::optional<QSet<QString>> disabledNames(ZelkConfigurationReader& reader, const QString& table,
                                           const QStringList& known, const QString& unknownIssue) {
    // An absent list and an empty one must stay apart. No list gives no value and leaves the
    // switches alone; an empty list gives an empty set, which means nothing is disabled.
    const std::optional<QStringList> names = reader.stringArray(pathOf(table) << QStringLiteral("disabled"));
    if (!names)
        return std::nullopt;
    QSet<QString> set;
    // An unknown name is reported but doesn't spoil the rest: the known names still end up in the
    // set, and repeats collapse.
    for (const QString& name : *names) {
        if (known.contains(name))
            set.insert(name);
        else
            reader.error(table + QStringLiteral(".disabled contains unknown ") + unknownIssue + name);
    }
    return set;
}

// One letter, number, punctuation mark or symbol, lower-cased.
std::optional<QChar> toolCharacter(const QString& text) {
    // " R " becomes "r". Text of blanks only isn't empty to the caller, so it arrives here, trims
    // to nothing and is refused instead of clearing the key. A character that needs two UTF-16
    // units has size 2 and is refused as well.
    const QString key = text.trimmed().toLower();
    if (key.size() != 1)
        return std::nullopt;
    const QChar c = key.front();
    if (c.isLetter() || c.isNumber() || c.isPunct() || c.isSymbol())
        return c;
    return std::nullopt;
}

void collectAnnotateTools(ZelkConfigurationReader& reader, ZelkConfigurationShortcutStores* s,
                          ZelkConfigurationMutations& mutations) {
    const QString table = QStringLiteral("shortcuts.annotate_tools");
    // Checked against all tool names, not just those with a key. "mockup" and "tag" thus raise no
    // error, but the loop below has no entry for them and sets no switch.
    const std::optional<QSet<QString>> disabled =
        disabledNames(reader, table, allToolNames, QStringLiteral("tool "));
    for (const ToolKey& tool : toolKeys) {
        const QString raw = QString::fromLatin1(tool.raw);
        const std::optional<QString> text = reader.string(pathOf(table) << raw);
        if (text && text->isEmpty()) {
            // Cleared; its switch stays as it is.
            mutations.push_back([s, raw] { s->setAnnotateToolShortcut(raw, std::nullopt); });
            continue;
        }
        if (text) {
            const std::optional<QChar> character = toolCharacter(*text);
            if (!character) {
                reader.error(table + u'.' + raw +
                             QStringLiteral(" must be a single letter, number, or special character"));
                // Skips the switch as well, so a tool with a refused character keeps its current
                // state even if the disabled list is present.
                continue;
            }
            mutations.push_back([s, raw, c = *character] { s->setAnnotateToolShortcut(raw, c); });
        }
        // The list sets both directions: with ["blur"], blur goes off and each other tool that
        // gets this far goes on. The result is computed now and captured as a bool, so the set
        // needn't outlive this function.
        if (disabled)
            mutations.push_back(
                [s, raw, on = !disabled->contains(raw)] { s->setAnnotateToolShortcutEnabled(raw, on); });
    }
}

void collectAnnotateActions(ZelkConfigurationReader& reader, ZelkConfigurationShortcutStores* s,
                            ZelkConfigurationMutations& mutations) {
    // The list uses raw values, not table names: "togglePin" is known, "toggle_pin" is reported as
    // unknown.
    QStringList known;
    for (const NamedShortcut& action : editorActions)
        known << QString::fromLatin1(action.raw);
    const std::optional<QSet<QString>> disabled =
        disabledNames(reader, QStringLiteral("shortcuts.annotate_actions"), known, QStringLiteral("action "));
    for (const NamedShortcut& action : editorActions) {
        const QString raw = QString::fromLatin1(action.raw);
        const QString table = editorActionTable(action.raw);
        const ShortcutKeys keys = readShortcutKeys(reader, pathOf(table));
        // The table's own switch wins over the list.
        std::optional<bool> enabled = keys.enabled;
        // With neither the table's switch nor a list, `enabled` stays without a value and the
        // switch isn't touched. With the list ["togglePin"] and `enabled = true` in that action's
        // table, the action is switched on.
        if (!enabled && disabled)
            enabled = !disabled->contains(raw);
        if (keys.key && !keys.key->isEmpty()) {
            const std::optional<ShortcutConfig> shortcut = requiredModifierShortcut(keys);
            if (!shortcut) {
                reader.error(table + QStringLiteral(" has an invalid shortcut"));
                continue;
            }
            mutations.push_back([s, raw, value = *shortcut] { s->setAnnotateActionShortcut(raw, value); });
        } else if (keys.key) {
            mutations.push_back([s, raw] { s->setAnnotateActionShortcut(raw, std::nullopt); });
            // A cleared action goes off only when neither its table nor the list decides. An
            // exported unbound action carries its own `enabled`, so reading it back doesn't switch
            // it off.
            enabled = enabled.value_or(false);
        } else if (keys.modifiers) {
            reader.error(table + QStringLiteral(".modifiers requires key"));
            continue;
        }
        // Queued after the binding, and reached for a table without a key too, so a switch can
        // change on its own.
        if (enabled)
            mutations.push_back([s, raw, on = *enabled] { s->setAnnotateActionShortcutEnabled(raw, on); });
    }
}

} // namespace shortcuts_section

namespace ZelkConfigurationImporter {

void collectShortcuts(ZelkConfigurationReader& reader, UserDefaults& defaults,
                      ZelkConfigurationStores& stores, ZelkConfigurationMutations& mutations) {
    using namespace shortcuts_section;
    // The lambdas capture this pointer by value because they can run after this function has
    // returned. The stores must outlive the collected mutations, and so must the defaults behind
    // the pointer used for the overlay keys.
    ZelkConfigurationShortcutStores* const s = &stores.shortcutStores();
    if (const std::optional<bool> on = reader.bool_(shortcutsTable, QStringLiteral("enabled")))
        mutations.push_back([s, on = *on] { s->setGlobalShortcutsEnabled(on); });
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>())
        collectGlobalShortcut(reader, kind, s, mutations);
    UserDefaults* const d = &defaults;
    collectOverlayShortcut(reader, QStringLiteral("shortcuts.overlay.area_application_capture"), mutations,
                           [d](const std::optional<CaptureOverlayShortcut>& shortcut) {
                               CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(*d, shortcut);
                           });
    collectOverlayShortcut(reader, QStringLiteral("shortcuts.overlay.recording_application_capture"),
                           mutations, [d](const std::optional<CaptureOverlayShortcut>& shortcut) {
                               CaptureOverlayShortcutSettings::setRecordingApplicationCaptureShortcut(
                                   *d, shortcut);
                           });
    // The collectors are independent: an error in one table is reported to the reader and the
    // others are still read, so one pass can report several problems.
    collectQuickAccessShortcut(reader, s, mutations);
    collectQuickAccessCardActionShortcuts(reader, s, mutations);
    collectAnnotateTools(reader, s, mutations);
    collectAnnotateActions(reader, s, mutations);
}

} // namespace ZelkConfigurationImporter
