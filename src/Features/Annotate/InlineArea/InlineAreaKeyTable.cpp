/*
 * Maps a key event and the current situation to one action, without performing it. keyAction is a
 * chain of tests in which the first match wins, so the order of the lines is part of the
 * behaviour. The shortcut matchers it uses are also callable on their own.
 */
#include "InlineAreaKeyTable.h"

namespace InlineAreaKeyTable {
namespace {

using Kind = InlineAreaKeyAction::Kind;
// Shift is left out on purpose of this mask, so each matcher decides for itself whether shift
// matters.
constexpr std::uint64_t commandFamily = EventFlags::control | EventFlags::option | EventFlags::command;

bool isDown(const KeyEvent& e) {
    return e.type == KeyEvent::Type::keyDown;
}

// Either the key position or the typed letter is enough, which covers layouts that place the
// letter elsewhere. `letter` must be given in lower case, as only the event's side is lowered.
bool keyIs(const KeyEvent& e, std::uint32_t code, QStringView letter) {
    return e.keyCode == code || e.charactersIgnoringModifiers.toLower() == letter;
}

bool exactlyCommand(const KeyEvent& e) {
    return (e.modifierFlags & commandFamily) == EventFlags::command;
}

bool matchesCommandZ(const KeyEvent& e, bool shift) {
    return isDown(e) && exactlyCommand(e) && ((e.modifierFlags & EventFlags::shift) != 0) == shift &&
           keyIs(e, VirtualKey::z, u"z");
}

bool isSpace(const KeyEvent& e) {
    return e.keyCode == VirtualKey::space &&
           (e.type == KeyEvent::Type::keyDown || e.type == KeyEvent::Type::keyUp);
}

} // namespace

// Shift is not checked, so Command-Shift-S matches as well.
bool matchesCommandSaveShortcut(const KeyEvent& e) {
    return isDown(e) && exactlyCommand(e) && keyIs(e, VirtualKey::s, u"s");
}
bool matchesUndoShortcut(const KeyEvent& e) {
    return matchesCommandZ(e, false);
}
bool matchesRedoShortcut(const KeyEvent& e) {
    return matchesCommandZ(e, true);
}
// Adding shift to the mask makes Command-Shift-C fail here, unlike the save shortcut.
bool matchesCommandCopyShortcut(const KeyEvent& e) {
    return isDown(e) && (e.modifierFlags & (commandFamily | EventFlags::shift)) == EventFlags::command &&
           keyIs(e, VirtualKey::c, u"c");
}

InlineAreaKeyAction keyAction(const KeyEvent& e, InlineAreaKeySource source, InlineAreaAnnotatePhase phase,
                              bool hasTextResponder, bool hasKeyWindow, bool isForeignWindowEvent) {
    if (isForeignWindowEvent)
        return {Kind::passThrough};
    // Events from the global source count for the guarded shortcuts only while the overlay has the
    // key window.
    const bool localOrKey = source == InlineAreaKeySource::local || hasKeyWindow;
    if (phase == InlineAreaAnnotatePhase::annotating) {
        // Stands before the text test so that saving also works while a text is being typed.
        if (matchesCommandSaveShortcut(e))
            return {Kind::download};
        // While text is edited, undo, copy, Return and Escape belong to the editor. Space gives
        // releaseMoveModifier, on press and release alike, so that typing a space does not start a
        // move.
        if (hasTextResponder)
            return {isSpace(e) ? Kind::releaseMoveModifier : Kind::passThrough};
        if (localOrKey && matchesUndoShortcut(e))
            return {Kind::undo};
        if (localOrKey && matchesRedoShortcut(e))
            return {Kind::redo};
        if (localOrKey && matchesCommandCopyShortcut(e))
            return {Kind::copyImage};
        // Press gives isActive true and release gives false, so one action kind covers both ends
        // of the hold.
        if (isSpace(e))
            return {Kind::moveModifier, isDown(e)};
        if (isDown(e) && (e.keyCode == VirtualKey::returnKey || e.keyCode == VirtualKey::keypadEnter))
            return {Kind::finish};
        if (isDown(e) && e.keyCode == VirtualKey::escape)
            return {Kind::cancel};
        return {Kind::passThrough};
    }
    // Placed before the localOrKey test, so Escape cancels a selection even when another window
    // has the keyboard.
    if (isDown(e) && e.keyCode == VirtualKey::escape)
        return {Kind::cancel};
    if (!localOrKey)
        return {Kind::passThrough};
    if (isDown(e) && e.keyCode == VirtualKey::tab)
        return {Kind::toggleDetectionMode};
    // Requires the shift flag to be set, so an event that reports shift as let go does not toggle
    // a second time. Any of the command family held as well rules it out.
    if (source == InlineAreaKeySource::local && e.type == KeyEvent::Type::flagsChanged &&
        (e.keyCode == VirtualKey::leftShift || e.keyCode == VirtualKey::rightShift) &&
        (e.modifierFlags & EventFlags::shift) && (e.modifierFlags & commandFamily) == 0)
        return {Kind::toggleMagnifierColorFormat};
    // Accepts the copy shortcut or C without command, control or option. The bare key is matched
    // by its code alone, and shift may be held with it.
    if (isDown(e) && (matchesCommandCopyShortcut(e) ||
                      (e.keyCode == VirtualKey::c && (e.modifierFlags & commandFamily) == 0)))
        return {Kind::copyMagnifierColor};
    return {Kind::passThrough};
}

// With annotations present the click passes through, so a right click cannot discard drawn work;
// with none it steps back to selecting.
InlineAreaRightClickAction rightClickAction(InlineAreaAnnotatePhase phase, qsizetype annotationCount) {
    if (phase == InlineAreaAnnotatePhase::selecting)
        return InlineAreaRightClickAction::cancel;
    return annotationCount == 0 ? InlineAreaRightClickAction::returnToSelecting
                                : InlineAreaRightClickAction::passThrough;
}

} // namespace InlineAreaKeyTable
