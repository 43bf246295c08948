#pragma once

#include "Platform/Foundation/RawEnum.h"

// The kind of content a recognition request reads.
enum class OCRContentType { interfaceText, denseDocument, code };

template <> struct EnumCases<OCRContentType> {
    static constexpr std::array all{OCRContentType::interfaceText, OCRContentType::denseDocument,
                                    OCRContentType::code};
};

QString toRaw(OCRContentType type);
