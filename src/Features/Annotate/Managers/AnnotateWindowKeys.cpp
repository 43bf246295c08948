/*
 * Maps a key event to at most one editor action; it keeps no state and leaves carrying the action
 * out to the caller. keyEquivalentAction tests its rows from top to bottom and returns at the
 * first match, so the order of the rows decides which action wins. Some rows compare key code and
 * modifiers directly, others ask the AnnotateShortcutManager, and the copy, paste and duplicate
 * row goes through annotationObjectShortcut.
 */
#include "AnnotateWindowKeys.h"

#include "Platform/Keyboard/ModifierDomain.h"
#include "Services/Annotation/AnnotateShortcutManager.h"

namespace {

// Masking with these four before an equality test ignores other flag bits, yet still rejects extra
// modifiers: Command+Option does not equal command.
constexpr std::uint64_t modifierKeys =
    EventFlags::shift | EventFlags::control | EventFlags::option | EventFlags::command;

namespace Key {
constexpr std::uint32_t s = 1;
constexpr std::uint32_t d = 2;
constexpr std::uint32_t z = 6;
constexpr std::uint32_t c = 8;
constexpr std::uint32_t v = 9;
constexpr std::uint32_t equal = 24;
constexpr std::uint32_t minus = 27;
constexpr std::uint32_t zero = 29;
} // namespace Key

} // namespace

namespace AnnotateWindowKeys {

bool isCommandAlone(const KeyEvent& event) {
    return (event.modifierFlags & modifierKeys) == EventFlags::command;
}

bool isShiftCommand(const KeyEvent& event) {
    return (event.modifierFlags & modifierKeys) == (EventFlags::command | EventFlags::shift);
}

std::optional<AnnotateObjectShortcut> annotationObjectShortcut(const KeyEvent& event, bool pasteGuard) {
    if (pasteGuard || event.type != KeyEvent::Type::keyDown || !isCommandAlone(event))
        return std::nullopt;
    const QString characters = event.charactersIgnoringModifiers.toLower();
    // A character from the layout settles the matter, so the key code is not consulted after it.
    // If the key with code 8 types "j", Ctrl with that key is not copy.
    if (!characters.isEmpty()) {
        if (characters == u"c")
            return AnnotateObjectShortcut::copy;
        if (characters == u"v")
            return AnnotateObjectShortcut::paste;
        if (characters == u"d")
            return AnnotateObjectShortcut::duplicate;
        return std::nullopt;
    }
    switch (event.keyCode) {
    case Key::c:
        return AnnotateObjectShortcut::copy;
    case Key::v:
        return AnnotateObjectShortcut::paste;
    case Key::d:
        return AnnotateObjectShortcut::duplicate;
    default:
        return std::nullopt;
    }
}

std::optional<AnnotateWindowKeyAction> keyEquivalentAction(const KeyEvent& event,
                                                           const AnnotateWindowKeyContext& context,
                                                           const AnnotateShortcutManager& shortcuts) {
    using A = AnnotateWindowKeyAction;
    if (event.type != KeyEvent::Type::keyDown)
        return std::nullopt;
    const bool pasteGuard = context.isTextInputActive || context.isEditingTextAnnotation;
    const bool commandAlone = isCommandAlone(event);
    const bool shiftCommand = isShiftCommand(event);

    if (event.keyCode == Key::z && commandAlone)
        return A::undo;
    if (event.keyCode == Key::z && shiftCommand)
        return A::redo;
    if (event.keyCode == Key::s && commandAlone) {
        // While a text input is active, Ctrl+S saves even during a crop; otherwise it confirms the
        // crop first.
        if (context.hasState && context.isCropInteractionActive && !context.isTextInputActive)
            return A::confirmCrop;
        return A::save;
    }
    if (event.keyCode == Key::s && shiftCommand)
        return A::saveAs;
    // A match ends the lookup even when the context refuses the action, so no later row can claim
    // the same key. The auto-redact row below works the same way.
    if (shortcuts.matchesToggleSidebar(event))
        return !context.isTextInputActive && context.hasState ? std::optional(A::toggleSidebar)
                                                              : std::nullopt;
    if (shortcuts.matchesCopyAndClose(event))
        return A::copyAndClose;
    if (shortcuts.matchesTogglePin(event))
        return A::togglePin;
    if (shortcuts.matchesCloudUpload(event))
        return A::cloudUpload;
    if (shortcuts.matchesAutoRedactSensitiveData(event))
        return !context.isTextInputActive ? std::optional(A::autoRedactSensitiveData) : std::nullopt;
    if (const auto object = annotationObjectShortcut(event, pasteGuard)) {
        switch (*object) {
        case AnnotateObjectShortcut::copy:
            return A::copyObjects;
        case AnnotateObjectShortcut::paste:
            return A::pasteObjects;
        case AnnotateObjectShortcut::duplicate:
            return A::duplicateObjects;
        }
    }
    // With the paste guard off, this is reached only if the layout gives this key a character
    // other than c, v or d; otherwise the object row has already returned.
    if (event.keyCode == Key::v && commandAlone)
        return pasteGuard ? std::nullopt : std::optional(A::pasteImage);
    // Zooming needs Command alone, so Ctrl+Shift with the equal key falls through to no action.
    if (event.keyCode == Key::equal && commandAlone)
        return A::zoomIn;
    if (event.keyCode == Key::minus && commandAlone)
        return A::zoomOut;
    if (event.keyCode == Key::zero && commandAlone)
        return A::zoomReset;
    return std::nullopt;
}

} // namespace AnnotateWindowKeys
