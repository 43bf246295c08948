/*
 * Feeds hand-built key events to AnnotateWindowKeys::keyEquivalentAction and checks which window
 * action, if any, comes back. Each row pairs an event with a context, and one loop runs them all
 * against a shortcut manager built on settings in a temporary home. Several rows differ from
 * another in a single input, so a failure points at the flag, character, key code or context that
 * decides.
 */
#include "Features/Annotate/Managers/AnnotateWindowKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using A = AnnotateWindowKeyAction;
// The name follows the row labels, but the bit being set is EventFlags::command.
constexpr std::uint64_t ctrl = EventFlags::command;
constexpr std::uint64_t shift = EventFlags::shift;

// Leaves the event's type at its default, which the table relies on to count as a press; a release
// has to be set afterwards. Code and characters are separate arguments so that a row can make them
// disagree, as key(7, ctrl, "c") does.
KeyEvent key(std::uint32_t code, std::uint64_t flags, QString characters) {
    KeyEvent e;
    e.keyCode = code;
    e.modifierFlags = flags;
    e.charactersIgnoringModifiers = std::move(characters);
    return e;
}

struct Row {
    const char* name;
    KeyEvent event;
    AnnotateWindowKeyContext context;
    // Empty when the window must claim nothing, which is checked as strictly as an action.
    std::optional<A> expected;
};

} // namespace

// The rows of the window's table, each with the condition that changes its answer.
TEST(AnnotateWindowKeys, TableRows) {
    TempHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    AnnotateShortcutManager shortcuts(defaults);
    // A const object without an initialiser compiles only while the context's members have
    // defaults of their own; a new plain bool or number without one would break this line.
    const AnnotateWindowKeyContext plain;
    const AnnotateWindowKeyContext textField{.isTextInputActive = true};
    const AnnotateWindowKeyContext editingText{.isEditingTextAnnotation = true};
    const AnnotateWindowKeyContext crop{.isCropInteractionActive = true};
    // Both flags are set to show which one wins: ctrl+s gives confirmCrop under the crop flag
    // alone, but save once a text field is active too.
    const AnnotateWindowKeyContext cropInTextField{.isTextInputActive = true,
                                                   .isCropInteractionActive = true};
    const std::vector<Row> rows{
        {"ctrl+z undoes", key(6, ctrl, "z"), plain, A::undo},
        {"ctrl+shift+z redoes", key(6, ctrl | shift, "Z"), plain, A::redo},
        {"ctrl+s saves", key(1, ctrl, "s"), plain, A::save},
        {"ctrl+s confirms a crop", key(1, ctrl, "s"), crop, A::confirmCrop},
        {"ctrl+s in a text field saves during a crop", key(1, ctrl, "s"), cropInTextField, A::save},
        {"ctrl+shift+s saves as", key(1, ctrl | shift, "S"), plain, A::saveAs},
        {"NumLock and Caps Lock do not block ctrl+s",
         key(1, ctrl | EventFlags::numericPad | EventFlags::capsLock, "s"), plain, A::save},
        {"NumLock does not block ctrl+z", key(6, ctrl | EventFlags::numericPad, "z"), plain, A::undo},
        {"alt+ctrl+s is no save", key(1, ctrl | EventFlags::option, "s"), plain, std::nullopt},
        {"ctrl+b toggles the sidebar", key(11, ctrl, "b"), plain, A::toggleSidebar},
        {"ctrl+b in a text field goes to the field", key(11, ctrl, "b"), textField, std::nullopt},
        {"ctrl+shift+c copies and closes", key(8, ctrl | shift, "C"), plain, A::copyAndClose},
        {"ctrl+u uploads", key(32, ctrl, "u"), plain, A::cloudUpload},
        {"ctrl+c copies annotations", key(8, ctrl, "c"), plain, A::copyObjects},
        {"ctrl+v pastes annotations first", key(9, ctrl, "v"), plain, A::pasteObjects},
        {"ctrl+d duplicates", key(2, ctrl, "d"), plain, A::duplicateObjects},
        {"ctrl+v in a text field goes to the field", key(9, ctrl, "v"), textField, std::nullopt},
        {"ctrl+v while a text annotation is edited goes to the text", key(9, ctrl, "v"), editingText,
         std::nullopt},
        {"ctrl+c in a text field goes to the field", key(8, ctrl, "c"), textField, std::nullopt},
        // French layout: the key at C's place types another letter; its position no longer counts.
        {"a layout's other letter at C's place is no copy", key(8, ctrl, "j"), plain, std::nullopt},
        {"the layout's own C elsewhere copies", key(7, ctrl, "c"), plain, A::copyObjects},
        {"no character: the key's place decides", key(8, ctrl, ""), plain, A::copyObjects},
        {"V's place with another letter pastes an image", key(9, ctrl, "q"), plain, A::pasteImage},
        {"ctrl+= zooms in", key(24, ctrl, "="), plain, A::zoomIn},
        {"ctrl+minus zooms out", key(27, ctrl, "-"), plain, A::zoomOut},
        {"ctrl+0 resets the zoom", key(29, ctrl, "0"), plain, A::zoomReset},
        {"a plain letter is the canvas's", key(15, 0, "r"), plain, std::nullopt},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const Row& row : rows)
        EXPECT_EQ(AnnotateWindowKeys::keyEquivalentAction(row.event, row.context, shortcuts), row.expected)
            << row.name;

    // Same code, flags and character as the plain save row, so only the type can turn the answer
    // into nullopt.
    KeyEvent released = key(1, ctrl, "s");
    released.type = KeyEvent::Type::keyUp;
    EXPECT_EQ(AnnotateWindowKeys::keyEquivalentAction(released, plain, shortcuts), std::nullopt);
}
