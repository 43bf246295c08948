#pragma once

#include "App/Launch/DockMenuActionNames.h"
#include "Platform/Foundation/RawEnum.h"

#include <QString>

// "capture-area", "scrolling-capture", "record-screen", "image-to-text", "settings".
QString toRaw(DockMenuAction action);

template <> struct EnumCases<DockMenuAction> {
    using T = DockMenuAction;
    static constexpr std::array all{T::captureArea, T::scrollingCapture, T::recordScreen, T::imageToText,
                                    T::preferences};
};
