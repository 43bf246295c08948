#pragma once

#include "Features/Annotate/Services/AnnotateSensitiveDataKind.h"

#include <QtGlobal>

// One hit in a line of text: its kind, its range in UTF-16 code units and a confidence (0 to 1).
struct AnnotateSensitiveTextMatch {
    AnnotateSensitiveDataKind kind;
    qint64 location = 0;
    qint64 length = 0;
    float confidence = 0;
    bool operator==(const AnnotateSensitiveTextMatch&) const = default;
};
