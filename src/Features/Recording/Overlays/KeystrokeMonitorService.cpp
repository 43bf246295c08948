/*
 * Filters key presses from a desktop input subscription and passes a short text for those worth
 * showing to onKeystroke. handleKeyDown() first lets format() decide whether the key counts and
 * build its text, then asks the password check, and only then calls out. A key's name is looked up
 * in steps: special keys, the name of the key code, the current layout, and last the characters in
 * the event. stop() also clears onKeystroke, so the handler has to be set again before a restart
 * shows anything.
 */
#include "KeystrokeMonitorService.h"

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Keyboard/VirtualKey.h"

#include <QStringList>

KeystrokeMonitorService::KeystrokeMonitorService(DesktopInputObserver* input,
                                                 PromptCheck isPasswordPromptFocused)
    : m_input(input), m_isPasswordPromptFocused(std::move(isPasswordPromptFocused)) {}

KeystrokeMonitorService::~KeystrokeMonitorService() {
    stop();
}

// A second start() keeps the existing subscription, and without an input observer the service
// stays stopped. The callback captures this, which is why the destructor has to call stop().
void KeystrokeMonitorService::start() {
    if (isRunning() || !m_input)
        return;
    m_subscription =
        m_input->subscribe({.onKeyDown = [this](const KeyEvent& event) { handleKeyDown(event); }});
}

void KeystrokeMonitorService::stop() {
    if (m_subscription)
        m_input->unsubscribe(m_subscription);
    // Zero is the mark that isRunning() tests, so a repeated stop() does not unsubscribe twice.
    m_subscription = 0;
    onKeystroke = nullptr;
}

void KeystrokeMonitorService::handleKeyDown(const KeyEvent& event) {
    const std::optional<QString> text = format(event);
    if (!text || !onKeystroke)
        return;
    // Asked only for a key that would show: the focus query is a round trip to the server.
    if (m_isPasswordPromptFocused && m_isPasswordPromptFocused())
        return;
    onKeystroke(*text);
}

std::optional<QString> KeystrokeMonitorService::format(const KeyEvent& event) {
    // Modifier keys alone are never shown.
    if (event.isRepeat || event.type != KeyEvent::Type::keyDown)
        return std::nullopt;
    const std::uint64_t flags = event.modifierFlags;
    const bool control = flags & EventFlags::control, option = flags & EventFlags::option,
               shift = flags & EventFlags::shift, command = flags & EventFlags::command;
    // Shift alone is no reason to show a key, as it belongs to plain typing: Shift+A gives
    // nothing, while Ctrl+A and Shift+Tab give a text.
    if (!isSpecialKey(event.keyCode) && !(control || option || command))
        return std::nullopt;
    // System-wide keys: control is Ctrl, option Alt, command Super, in this order, in the words of
    // the interface language's caps.
    const auto cap = [](std::uint32_t bit) {
        return ShortcutConfig::modifierNames(bit, ModifierDomain::systemWide).join(QString());
    };
    QStringList parts;
    if (control)
        parts << cap(ModifierBits::control);
    if (option)
        parts << cap(ModifierBits::option);
    if (shift)
        parts << cap(ModifierBits::shift);
    if (command)
        parts << cap(ModifierBits::command);
    if (const auto name = keyDisplayName(event.keyCode, event))
        parts << *name;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char(' '));
}

// Through isSpecialKey() this also decides which keys show without a modifier, so a key added here
// appears during plain typing too.
std::optional<QString> KeystrokeMonitorService::specialKeyName(std::uint32_t keyCode) {
    switch (keyCode) {
    case VirtualKey::space:
        return QStringLiteral("\u2423");
    case VirtualKey::leftArrow:
        return QStringLiteral("\u2190");
    case VirtualKey::rightArrow:
        return QStringLiteral("\u2192");
    case VirtualKey::downArrow:
        return QStringLiteral("\u2193");
    case VirtualKey::upArrow:
        return QStringLiteral("\u2191");
    // The named keys show their caps as this desktop writes them.
    case VirtualKey::returnKey:
    case VirtualKey::tab:
    case VirtualKey::deleteKey:
    case VirtualKey::escape:
    case VirtualKey::keypadEnter:
    case VirtualKey::forwardDelete:
    case VirtualKey::home:
    case VirtualKey::end:
    case VirtualKey::pageUp:
    case VirtualKey::pageDown:
        return ShortcutConfig::keyCodeToDisplayString(keyCode);
    default:
        break;
    }
    // The place in the table gives the number, as the codes are not in order: 122 at index 0 is
    // F1, 111 at index 11 is F12. The loop bound must match the table's length.
    static constexpr std::uint32_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i)
        if (functionKeys[i] == keyCode)
            return QStringLiteral("F%1").arg(i + 1);
    return std::nullopt;
}

std::optional<QString> KeystrokeMonitorService::keyDisplayName(std::uint32_t keyCode, const KeyEvent& event) {
    if (auto special = specialKeyName(keyCode))
        return special;
    QString name = ShortcutConfig::keyCodeToString(keyCode);
    // For a one-character name the current layout's own character is preferred, and "?" marks a
    // code without a name. If the layout offers nothing, the name found so far is kept.
    if (name.size() == 1 || name == QStringLiteral("?"))
        if (const auto printable = ShortcutConfig::currentLayoutPrintableKeyDisplayString(keyCode))
            name = *printable;
    if (name != QStringLiteral("?"))
        return name;
    // Reached only while the name is still "?". The event's characters are the last resort, put in
    // capitals like the letters on key caps.
    if (!event.charactersIgnoringModifiers.isEmpty())
        return event.charactersIgnoringModifiers.toUpper();
    return std::nullopt;
}

// The listed names match only at the start, so "pinentry-qt" is found and "my-pinentry" is not.
// The two words checked after the loop match anywhere in the class.
bool KeystrokeMonitorService::isPasswordPromptClass(const QString& wmClass) {
    static const QStringList prompts{QStringLiteral("pinentry"),          QStringLiteral("ssh-askpass"),
                                     QStringLiteral("gnome-ssh-askpass"), QStringLiteral("ksshaskpass"),
                                     QStringLiteral("x11-ssh-askpass"),   QStringLiteral("polkit"),
                                     QStringLiteral("gcr-prompter"),      QStringLiteral("lxpolkit"),
                                     QStringLiteral("gnome-keyring")};
    for (const QString& prompt : prompts)
        if (wmClass.startsWith(prompt, Qt::CaseInsensitive))
            return true;
    // Agents named after their desktop ("polkit-gnome-authentication-agent-1", "Polkit-kde-…").
    return wmClass.contains(QStringLiteral("polkit"), Qt::CaseInsensitive) ||
           wmClass.contains(QStringLiteral("askpass"), Qt::CaseInsensitive);
}
