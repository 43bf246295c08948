#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// What kind of file a history row stands for.
enum class CaptureHistoryType { screenshot, video, gif };

QString toRaw(CaptureHistoryType type);
// The symbol the history panel draws for the type.
QString systemIconName(CaptureHistoryType type);

template <> struct EnumCases<CaptureHistoryType> {
    static constexpr std::array all{CaptureHistoryType::screenshot, CaptureHistoryType::video,
                                    CaptureHistoryType::gif};
};
