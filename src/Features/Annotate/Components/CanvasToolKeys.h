#pragma once

#include <QChar>

#include <functional>

class AnnotateShortcutManager;
class AnnotateState;

// What a typed character (of the current layout, any case) does on the canvas: the automatic crop
// for "a" while cropping, entering crop for the crop tool's key, else switching to the tool bound
// to it (committing a text being edited and clearing the selection first). Empty when the
// character does nothing. The action runs later, on the state as it is then.
std::function<void(AnnotateState&)>
canvasToolKeyAction(const AnnotateState& state, const AnnotateShortcutManager& shortcuts, QChar character);
