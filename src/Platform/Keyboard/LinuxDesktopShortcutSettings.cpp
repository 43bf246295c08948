/*
 * Reads the desktop's screenshot shortcuts and converts them to ShortcutConfig values, so that
 * they can be compared with stored shortcuts. GNOME keys come as lists of GTK accelerators from
 * GSettings, KDE actions as lines of a configuration file with Qt key sequences. Both kinds of
 * text go through DesktopAccelerators, which resolves the key in KeyCodeTable and maps the
 * modifiers in the system-wide domain. Text that can't be converted is dropped rather than
 * reported as an error. A separate method starts the first keyboard settings program that it
 * finds.
 */
#include "LinuxDesktopShortcutSettings.h"

#include "KeyCodeTable.h"
#include "ModifierDomain.h"
#include "Platform/Desktop/DesktopModule.h"

#include <QFile>
#include <QKeySequence>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <xkbcommon/xkbcommon.h>

namespace {

// One GSettings key to read. The prefix becomes part of the action id, because both schemas have a
// key named "screenshot": the ids are "gnome-shell:screenshot" and "gnome-media-keys:screenshot".
struct GnomeKey {
    const char* schema;
    const char* key;
    const char* idPrefix;
};

constexpr GnomeKey kGnomeKeys[] = {
    {"org.gnome.shell.keybindings", "show-screenshot-ui", "gnome-shell"},
    {"org.gnome.shell.keybindings", "screenshot", "gnome-shell"},
    {"org.gnome.shell.keybindings", "screenshot-window", "gnome-shell"},
    {"org.gnome.shell.keybindings", "show-screen-recording-ui", "gnome-shell"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screenshot", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screenshot-clip", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "area-screenshot", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "area-screenshot-clip", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "window-screenshot", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "window-screenshot-clip", "gnome-media-keys"},
    {"org.gnome.settings-daemon.plugins.media-keys", "screencast", "gnome-media-keys"},
};

// Compared exactly, including case, with the text between the brackets of a group line.
constexpr const char* kKdeGroups[] = {"org.kde.spectacle.desktop", "spectacle"};
constexpr const char* kKdeActions[] = {"_launch",
                                       "FullScreenScreenShot",
                                       "CurrentMonitorScreenShot",
                                       "RectangularRegionScreenShot",
                                       "ActiveWindowScreenShot",
                                       "WindowUnderCursorScreenShot",
                                       "RecordRegion",
                                       "RecordScreen",
                                       "RecordWindow"};

// Gives the key with modifiers 0; the caller fills them in. An empty name, as left by "<Super>"
// alone, has no keysym and gives nothing.
std::optional<ShortcutConfig> fromKeysymName(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    // The exact spelling goes first because keysym names differ by case ("a" and "A"). The second
    // try accepts spellings such as "print" for "Print".
    xkb_keysym_t sym = xkb_keysym_from_name(bytes.constData(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol)
        sym = xkb_keysym_from_name(bytes.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    const KeyCodeEntry* entry = KeyCodeTable::entryForKeysym(sym);
    // A lone modifier ("<Super>Shift_L") is no key of a shortcut here.
    if (sym == XKB_KEY_NoSymbol || !entry || entry->isModifierKey)
        return std::nullopt;
    return ShortcutConfig{entry->keyCode, 0};
}

// Skips accelerators that don't convert, so the result can be shorter than the input or empty.
std::vector<ShortcutConfig> gtkBindings(const QStringList& accelerators) {
    std::vector<ShortcutConfig> out;
    for (const QString& accel : accelerators)
        if (auto shortcut = DesktopAccelerators::fromGtk(accel))
            out.push_back(*shortcut);
    return out;
}

// Nothing when the setting can't be read. A setting that is read but has no usable accelerator
// still gives a shortcut, with empty bindings.
std::optional<DesktopShortcut> readGnomeKey(const DesktopFunctions& desktop, const GnomeKey& key) {
    const auto text = desktop.readGSettings(key.schema, key.key);
    if (!text)
        return std::nullopt;
    DesktopShortcut shortcut;
    shortcut.actionId = QStringLiteral("%1:%2").arg(QLatin1String(key.idPrefix), QLatin1String(key.key));
    shortcut.displayName = text->summary.isEmpty() ? QString::fromLatin1(key.key) : text->summary;
    shortcut.bindings = gtkBindings(text->values);
    return shortcut;
}

// kglobalshortcutsrc values: "active[\tactive…],default,Friendly Name".
std::optional<DesktopShortcut> parseKdeEntry(const QString& action, const QString& value) {
    // For "Print,Meta+Print,Take Screenshot" the commas are at 5 and 16: the active part is
    // "Print" and the name "Take Screenshot". The default in the middle is not used. Without a
    // first comma the value is rejected; without a second one the action serves as the name.
    const qsizetype firstComma = value.indexOf(QLatin1Char(','));
    const qsizetype secondComma = firstComma < 0 ? -1 : value.indexOf(QLatin1Char(','), firstComma + 1);
    if (firstComma < 0)
        return std::nullopt;
    DesktopShortcut shortcut;
    shortcut.actionId = QStringLiteral("kde:") + action;
    // Everything after the second comma belongs to the name, further commas included.
    shortcut.displayName = secondComma < 0 ? action : value.mid(secondComma + 1).trimmed();
    if (shortcut.displayName.isEmpty())
        shortcut.displayName = action;
    const QString active = value.left(firstComma);
    for (const QString& part : active.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        // "none" marks an action without a key; it is skipped, and the action is still returned
        // with no binding for it.
        if (part.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            continue;
        if (auto config = DesktopAccelerators::fromKde(part))
            shortcut.bindings.push_back(*config);
    }
    return shortcut;
}

} // namespace

namespace DesktopAccelerators {

// Takes "<Modifier>" prefixes off the front until only the key name is left.
// "<Primary><Shift>Print" collects 0x4 and 0x1, leaves "Print" (key code 108), and the mask 0x5
// becomes control and shift, 0x1200. Empty text and "disabled" mean no shortcut.
std::optional<ShortcutConfig> fromGtk(const QString& accelerator) {
    static const QRegularExpression modifierPattern(QStringLiteral("^<([A-Za-z0-9_]+)>"));
    QString rest = accelerator.trimmed();
    if (rest.isEmpty() || rest == QLatin1String("disabled"))
        return std::nullopt;
    std::uint16_t x = 0;
    // The pattern is anchored at the start, and each round removes what it matched, so the loop
    // ends. An unknown modifier rejects the whole accelerator; ignoring it would report a
    // different key combination.
    for (auto match = modifierPattern.match(rest); match.hasMatch(); match = modifierPattern.match(rest)) {
        const QString name = match.captured(1).toLower();
        if (name == QLatin1String("shift"))
            x |= XModifier::shift;
        else if (name == QLatin1String("control") || name == QLatin1String("ctrl") ||
                 name == QLatin1String("primary"))
            x |= XModifier::control;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1") ||
                 name == QLatin1String("meta"))
            x |= XModifier::alt;
        else if (name == QLatin1String("super") || name == QLatin1String("mod4") ||
                 name == QLatin1String("hyper"))
            x |= XModifier::super;
        else
            return std::nullopt;
        rest = rest.mid(match.capturedLength());
    }
    auto key = fromKeysymName(rest);
    if (!key)
        return std::nullopt;
    // These shortcuts act across applications, so Super becomes command and Control stays control.
    key->modifiers = ModifierMapping::bitsFromXModifiers(x, ModifierDomain::systemWide);
    return key;
}

// Portable text has English key names whatever the interface language. "Meta+Shift+Print" gives
// key code 108 with command and shift, 0x300, because Qt's Meta is Super here.
std::optional<ShortcutConfig> fromKde(const QString& keySequence) {
    const QKeySequence sequence = QKeySequence::fromString(keySequence.trimmed(), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    // Only the first combination of a sequence is used; the isEmpty check above makes index 0
    // valid.
    const QKeyCombination combination = sequence[0];
    const KeyCodeEntry* entry = KeyCodeTable::entryForQtKey(combination.key());
    if (!entry || entry->isModifierKey) // "Meta+Shift": a modifier alone, no key of a shortcut here
        return std::nullopt;
    // Going through event flags reuses the Qt mapping. The keypad flag it may add has no stored
    // bit and is lost in the next conversion.
    const std::uint64_t flags =
        ModifierMapping::eventFlagsFromQt(combination.keyboardModifiers(), ModifierDomain::systemWide);
    return ShortcutConfig{entry->keyCode, ModifierMapping::bitsFromEventFlags(flags)};
}

} // namespace DesktopAccelerators

LinuxDesktopShortcutSettings::LinuxDesktopShortcutSettings(QString kdeConfigPath)
    : m_kdeConfigPath(std::move(kdeConfigPath)) {
    // An empty path selects the default one. Whether the file exists shows only when it is opened
    // in readKde.
    if (m_kdeConfigPath.isEmpty())
        m_kdeConfigPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                          QStringLiteral("/kglobalshortcutsrc");
}

std::optional<DesktopShortcutReading> LinuxDesktopShortcutSettings::readGnome() const {
    // GSettings is in the desktop module; without it there is nothing to read.
    const auto desktop = DesktopModule::functions();
    if (!desktop)
        return std::nullopt;
    DesktopShortcutReading reading{QStringLiteral("GSettings"), {}};
    for (const GnomeKey& key : kGnomeKeys)
        if (auto shortcut = readGnomeKey(**desktop, key))
            reading.shortcuts.push_back(*shortcut);
    // No readable key counts as no GNOME at all, which lets readScreenshotShortcuts go on to KDE.
    if (reading.shortcuts.empty())
        return std::nullopt;
    return reading;
}

// A file that can't be opened gives nothing, just like one without a Spectacle group.
std::optional<DesktopShortcutReading> LinuxDesktopShortcutSettings::readKde() const {
    QFile file(m_kdeConfigPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Far larger than any real file: a huge or endless one is not read whole.
    return parseKde(file.read(kdeConfigReadLimit));
}

// Goes through the lines while remembering the current group. An empty list and no value differ:
// the first means that a Spectacle group was there but held none of the known actions, the second
// that there was no such group.
std::optional<DesktopShortcutReading> LinuxDesktopShortcutSettings::parseKde(const QByteArray& text) {
    DesktopShortcutReading reading{QStringLiteral("kglobalshortcutsrc"), {}};
    QString group;
    bool groupSeen = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        if (std::find_if(std::begin(kKdeGroups), std::end(kKdeGroups),
                         [&](const char* g) { return group == QLatin1String(g); }) == std::end(kKdeGroups))
            continue;
        // Set by the first line after the group header, even a blank one, and before the action is
        // checked, so unknown actions count too.
        groupSeen = true;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with nothing before it. The first "=" is the
        // separator, so a binding such as "Ctrl+=" stays whole in the value.
        if (eq <= 0)
            continue;
        const QString action = line.left(eq).trimmed();
        if (std::find_if(std::begin(kKdeActions), std::end(kKdeActions),
                         [&](const char* a) { return action == QLatin1String(a); }) == std::end(kKdeActions))
            continue;
        if (auto shortcut = parseKdeEntry(action, line.mid(eq + 1)))
            reading.shortcuts.push_back(*shortcut);
    }
    if (!groupSeen)
        return std::nullopt;
    return reading;
}

// In a KDE session the order is KDE, then GNOME; elsewhere it is GNOME, then KDE. The first store
// that gives a reading wins, and the two are not merged.
std::optional<DesktopShortcutReading> LinuxDesktopShortcutSettings::readScreenshotShortcuts() {
    // The running desktop's own store first: GNOME's schemas may be installed under another desktop.
    const bool kdeSession =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    if (kdeSession)
        if (auto kde = readKde())
            return kde;
    if (auto gnome = readGnome())
        return gnome;
    // In a KDE session readKde has already failed above, so it is not tried twice.
    return kdeSession ? std::nullopt : readKde();
}

// Returns the command that was started, for example "gnome-control-center keyboard", or nothing
// when no program could be started. The order of the list decides when several are installed.
std::optional<QString> LinuxDesktopShortcutSettings::openKeyboardSettings() {
    struct Tool {
        const char* program;
        QStringList arguments;
    };
    const std::vector<Tool> tools{
        {"gnome-control-center", {QStringLiteral("keyboard")}},
        {"systemsettings", {QStringLiteral("kcm_keys")}},
        {"systemsettings5", {QStringLiteral("kcm_keys")}},
        {"xfce4-keyboard-settings", {}},
        {"cinnamon-settings", {QStringLiteral("keyboard")}},
        {"mate-keybinding-properties", {}},
    };
    for (const Tool& tool : tools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (path.isEmpty())
            continue;
        // The program runs on its own, and success means only that it started. If it doesn't
        // start, the next one is tried.
        if (QProcess::startDetached(path, tool.arguments))
            return (QStringList{QString::fromLatin1(tool.program)} + tool.arguments).join(QLatin1Char(' '));
    }
    return std::nullopt;
}
