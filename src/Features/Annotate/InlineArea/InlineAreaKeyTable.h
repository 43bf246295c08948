/*
 * Declares the input and result types of the key lookup and its functions. A caller passes the
 * event with its phase, source and focus state, and carries out the returned action itself.
 */
#pragma once

#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/VirtualKey.h"

enum class InlineAreaAnnotatePhase { selecting, annotating };
enum class InlineAreaKeySource { local, global };

struct InlineAreaKeyAction {
    enum class Kind {
        moveModifier,
        passThrough,
        cancel,
        download,
        copyImage,
        finish,
        undo,
        redo,
        copyMagnifierColor,
        toggleMagnifierColorFormat,
        toggleDetectionMode,
        // Separate from an inactive moveModifier: it is the answer to space while text is being
        // edited.
        releaseMoveModifier,
    };
    // Defaults to passThrough, so a default-made action lets the event go on.
    Kind kind = Kind::passThrough;
    bool isActive = false; // of moveModifier

    // Compares isActive too, so pressing and releasing the move key give unequal actions.
    bool operator==(const InlineAreaKeyAction&) const = default;
};

enum class InlineAreaRightClickAction { cancel, returnToSelecting, passThrough };

// The keys of the in-place capture, over key events in the application's modifier domain
// (command is Control). Pure.
namespace InlineAreaKeyTable {

InlineAreaKeyAction keyAction(const KeyEvent& event, InlineAreaKeySource source,
                              InlineAreaAnnotatePhase phase, bool hasTextResponder, bool hasKeyWindow,
                              bool isForeignWindowEvent);
// annotationCount matters in the annotating phase only; selecting gives cancel whatever the count.
InlineAreaRightClickAction rightClickAction(InlineAreaAnnotatePhase phase, qsizetype annotationCount);

// These matchers see just the event. Phase, text focus and foreign windows are checked in
// keyAction, so direct callers must do that themselves.
bool matchesCommandSaveShortcut(const KeyEvent& event);
bool matchesUndoShortcut(const KeyEvent& event);
bool matchesRedoShortcut(const KeyEvent& event);
bool matchesCommandCopyShortcut(const KeyEvent& event);

} // namespace InlineAreaKeyTable
