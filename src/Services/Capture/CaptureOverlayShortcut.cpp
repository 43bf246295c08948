#include "CaptureOverlayShortcut.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"

namespace {

// Independent overlay shortcuts are hot keys; single keys carry no modifiers to read.
constexpr ModifierDomain overlayDomain = ModifierDomain::systemWide;

std::optional<QChar> normalizedLegacyShortcut(const QString& text) {
    if (text == QLatin1String(" "))
        return QChar(u' ');
    const QString trimmed = text.trimmed().toLower();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QChar first = trimmed.at(0);
    if (!first.isLetterOrNumber())
        return std::nullopt;
    return first;
}

std::optional<CaptureOverlayShortcut> shortcutForKey(UserDefaults& defaults, const QString& key,
                                                     const CaptureOverlayShortcut& defaultValue) {
    const QVariant stored = defaults.object(key);
    if (stored.typeId() == QMetaType::QByteArray) {
        const QByteArray data = stored.toByteArray();
        if (data == CaptureOverlayShortcutSettings::explicitEmptyShortcutData)
            return std::nullopt;
        if (auto decoded = CaptureOverlayShortcut::fromJson(data))
            return decoded;
    }
    if (stored.typeId() == QMetaType::QString)
        if (const auto character = normalizedLegacyShortcut(stored.toString()))
            if (const auto code = CaptureOverlayShortcutSettings::legacyKeyCode(*character))
                return CaptureOverlayShortcut{*code, 0};
    return defaultValue;
}

void setShortcutForKey(UserDefaults& defaults, const QString& key,
                       const std::optional<CaptureOverlayShortcut>& shortcut) {
    defaults.set(key,
                 shortcut ? shortcut->toJson() : CaptureOverlayShortcutSettings::explicitEmptyShortcutData);
}

QString effectiveDisplay(const std::optional<CaptureOverlayShortcut>& shortcut,
                         const std::optional<ShortcutConfig>& parentShortcut) {
    if (!shortcut)
        return L10n::Common::none();
    QString own = CaptureOverlayShortcut::inlineDisplay(shortcut->displayParts());
    if (shortcut->isIndependent() || !parentShortcut)
        return own;
    return CaptureOverlayShortcut::inlineDisplay(parentShortcut->displayParts(overlayDomain)) +
           QLatin1Char(' ') + own;
}

} // namespace

std::uint32_t CaptureOverlayShortcut::carbonModifiers(const KeyEvent& event) {
    return ModifierMapping::bitsFromEventFlags(event.modifierFlags) & ModifierBits::all;
}

std::optional<CaptureOverlayShortcut> CaptureOverlayShortcut::fromEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown || event.keyCode == VirtualKey::escape)
        return std::nullopt;
    const std::uint32_t bits = carbonModifiers(event);
    if (bits != 0) {
        if (!ShortcutConfig::fromEvent(event))
            return std::nullopt;
        return CaptureOverlayShortcut{event.keyCode, bits};
    }
    const QString characters = event.charactersIgnoringModifiers.toLower();
    if (characters.isEmpty())
        return std::nullopt;
    const QChar first = characters.at(0);
    if (!first.isLetterOrNumber() && first != QLatin1Char(' '))
        return std::nullopt;
    return CaptureOverlayShortcut{event.keyCode, 0};
}

bool CaptureOverlayShortcut::matches(const KeyEvent& event) const {
    return event.keyCode == keyCode && carbonModifiers(event) == modifiers;
}

std::optional<ShortcutConfig> CaptureOverlayShortcut::independentShortcutConfig() const {
    if (!isIndependent())
        return std::nullopt;
    return ShortcutConfig{keyCode, modifiers};
}

QStringList CaptureOverlayShortcut::displayParts() const {
    if (isIndependent())
        return ShortcutConfig{keyCode, modifiers}.displayParts(overlayDomain);
    return {ShortcutConfig::keyCodeToDisplayString(keyCode)};
}

QString CaptureOverlayShortcut::displayString() const {
    return displayParts().join(QLatin1Char(' '));
}

// Key names here are words ("Super", "Shift"), not symbols, so they need a separator to read.
QString CaptureOverlayShortcut::inlineDisplay(const QStringList& parts) {
    return parts.join(QLatin1Char('+'));
}

QByteArray CaptureOverlayShortcut::toJson() const {
    return ShortcutConfig{keyCode, modifiers}.toJson();
}

std::optional<CaptureOverlayShortcut> CaptureOverlayShortcut::fromJson(const QByteArray& data) {
    const auto config = ShortcutConfig::fromJson(data);
    if (!config)
        return std::nullopt;
    return CaptureOverlayShortcut{config->keyCode, config->modifiers};
}

QString displayName(CaptureOverlayShortcutKind kind) {
    return kind == CaptureOverlayShortcutKind::applicationCapture
               ? L10n::PreferencesShortcuts::applicationCaptureTitle()
               : L10n::PreferencesShortcuts::applicationRecordingTitle();
}

namespace CaptureOverlayShortcutSettings {

std::optional<std::uint32_t> legacyKeyCode(QChar character) {
    static const QHash<QChar, std::uint32_t> table{
        {u'a', 0},  {u'b', 11}, {u'c', 8},  {u'd', 2},  {u'e', 14}, {u'f', 3},  {u'g', 5},
        {u'h', 4},  {u'i', 34}, {u'j', 38}, {u'k', 40}, {u'l', 37}, {u'm', 46}, {u'n', 45},
        {u'o', 31}, {u'p', 35}, {u'q', 12}, {u'r', 15}, {u's', 1},  {u't', 17}, {u'u', 32},
        {u'v', 9},  {u'w', 13}, {u'x', 7},  {u'y', 16}, {u'z', 6},  {u' ', 49},
    };
    const auto it = table.constFind(character);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<CaptureOverlayShortcut> applicationCaptureShortcut(UserDefaults& defaults) {
    return shortcutForKey(defaults, applicationCaptureKey, defaultApplicationCaptureShortcut);
}
std::optional<CaptureOverlayShortcut> recordingApplicationCaptureShortcut(UserDefaults& defaults) {
    return shortcutForKey(defaults, recordingApplicationCaptureKey,
                          defaultRecordingApplicationCaptureShortcut);
}
std::optional<CaptureOverlayShortcut> shortcut(UserDefaults& defaults, CaptureOverlayShortcutKind kind) {
    return kind == CaptureOverlayShortcutKind::applicationCapture
               ? applicationCaptureShortcut(defaults)
               : recordingApplicationCaptureShortcut(defaults);
}
void setApplicationCaptureShortcut(UserDefaults& defaults,
                                   const std::optional<CaptureOverlayShortcut>& shortcut) {
    setShortcutForKey(defaults, applicationCaptureKey, shortcut);
}
void setRecordingApplicationCaptureShortcut(UserDefaults& defaults,
                                            const std::optional<CaptureOverlayShortcut>& shortcut) {
    setShortcutForKey(defaults, recordingApplicationCaptureKey, shortcut);
}
void resetApplicationCaptureShortcut(UserDefaults& defaults) {
    defaults.remove(applicationCaptureKey);
}
void resetRecordingApplicationCaptureShortcut(UserDefaults& defaults) {
    defaults.remove(recordingApplicationCaptureKey);
}
bool matchesApplicationCaptureShortcut(UserDefaults& defaults, const KeyEvent& event) {
    const auto s = applicationCaptureShortcut(defaults);
    return s && s->matches(event);
}
bool matchesRecordingApplicationCaptureShortcut(UserDefaults& defaults, const KeyEvent& event) {
    const auto s = recordingApplicationCaptureShortcut(defaults);
    return s && s->matches(event);
}
std::optional<ShortcutConfig> applicationCaptureIndependentShortcut(UserDefaults& defaults) {
    const auto s = applicationCaptureShortcut(defaults);
    return s ? s->independentShortcutConfig() : std::nullopt;
}
std::optional<ShortcutConfig> recordingApplicationCaptureIndependentShortcut(UserDefaults& defaults) {
    const auto s = recordingApplicationCaptureShortcut(defaults);
    return s ? s->independentShortcutConfig() : std::nullopt;
}
QString effectiveApplicationCaptureDisplay(UserDefaults& defaults,
                                           const std::optional<ShortcutConfig>& parentShortcut) {
    return effectiveDisplay(applicationCaptureShortcut(defaults), parentShortcut);
}
QString effectiveRecordingApplicationCaptureDisplay(UserDefaults& defaults,
                                                    const std::optional<ShortcutConfig>& parentShortcut) {
    return effectiveDisplay(recordingApplicationCaptureShortcut(defaults), parentShortcut);
}

} // namespace CaptureOverlayShortcutSettings
