#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// The entries of the Dock menu, which the desktop file's actions stand in for. They are not
// URL requests: they keep working when the URL scheme is switched off.
enum class DockMenuAction { captureArea, scrollingCapture, recordScreen, imageToText, preferences };

// "capture-area", "scrolling-capture", "record-screen", "image-to-text", "settings": the names
// of the desktop file's actions, given as --dock-action=NAME.
QString toRaw(DockMenuAction action);

template <> struct EnumCases<DockMenuAction> {
    using T = DockMenuAction;
    static constexpr std::array all{T::captureArea, T::scrollingCapture, T::recordScreen, T::imageToText,
                                    T::preferences};
};
