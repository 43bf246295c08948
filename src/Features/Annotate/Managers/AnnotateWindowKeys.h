#pragma once

#include "Platform/Keyboard/KeyEvent.h"

#include <optional>

class AnnotateShortcutManager;

// Copy, paste and duplicate of the selected annotations, inside one editor.
enum class AnnotateObjectShortcut { copy, paste, duplicate };

// What a key pressed in an editor window asks for, before the focused control sees it.
enum class AnnotateWindowKeyAction {
    undo,
    redo,
    confirmCrop,
    save,
    saveAs,
    toggleSidebar,
    copyAndClose,
    togglePin,
    cloudUpload,
    autoRedactSensitiveData,
    copyObjects,
    pasteObjects,
    duplicateObjects,
    pasteImage,
    zoomIn,
    zoomOut,
    zoomReset,
};

struct AnnotateWindowKeyContext {
    // A line or text edit, a spin box or the canvas's text editor has the focus.
    bool isTextInputActive = false;
    // A text annotation is being edited on the canvas.
    bool isEditingTextAnnotation = false;
    bool isCropInteractionActive = false;
    bool hasState = true;
};

// The editor window's key table. Ctrl is the shortcuts' Command (application domain). Caps Lock and
// NumLock never keep a shortcut from matching: NumLock is on by default under X, and a shortcut that
// it disabled would leave Ctrl+S and Ctrl+Z dead on most keyboards.
namespace AnnotateWindowKeys {

// Exactly Ctrl (Shift, Alt and Super not held).
bool isCommandAlone(const KeyEvent& event);
bool isShiftCommand(const KeyEvent& event);

// Copy, paste or duplicate for Ctrl with C, V or D of the current layout; by the key's position
// only when the layout gives no character. Nothing while text is typed (`pasteGuard`).
std::optional<AnnotateObjectShortcut> annotationObjectShortcut(const KeyEvent& event, bool pasteGuard);

// The first row of the table that matches a key-down; nothing leaves the key to the focused control.
std::optional<AnnotateWindowKeyAction> keyEquivalentAction(const KeyEvent& event,
                                                           const AnnotateWindowKeyContext& context,
                                                           const AnnotateShortcutManager& shortcuts);

} // namespace AnnotateWindowKeys
