/*
 * Lists the engines and gives each a raw name; toRaw reads every value other than vision as
 * "remote".
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

// Which engine produced a recognition result.
enum class OCREngine { vision, remote };

template <> struct EnumCases<OCREngine> {
    static constexpr std::array all{OCREngine::vision, OCREngine::remote};
};

inline QString toRaw(OCREngine engine) {
    return engine == OCREngine::vision ? QStringLiteral("vision") : QStringLiteral("remote");
}
