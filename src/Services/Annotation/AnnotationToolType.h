#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QChar>
#include <QHash>
#include <QString>

#include <array>

// The editor's tools. The raw text is a stored key (remembered per-tool settings, shortcut
// settings), so it is written and read exactly.
enum class AnnotationToolType {
    selection,
    crop,
    rectangle,
    filledRectangle,
    oval,
    arrow,
    line,
    text,
    highlighter,
    blur,
    spotlight,
    counter,
    watermark,
    pencil,
    mockup,
    tag,
};

template <> struct EnumCases<AnnotationToolType> {
    static constexpr std::array all{
        AnnotationToolType::selection,   AnnotationToolType::crop,
        AnnotationToolType::rectangle,   AnnotationToolType::filledRectangle,
        AnnotationToolType::oval,        AnnotationToolType::arrow,
        AnnotationToolType::line,        AnnotationToolType::text,
        AnnotationToolType::highlighter, AnnotationToolType::blur,
        AnnotationToolType::spotlight,   AnnotationToolType::counter,
        AnnotationToolType::watermark,   AnnotationToolType::pencil,
        AnnotationToolType::mockup,      AnnotationToolType::tag,
    };
};

// The drawing tools the editor's toolbar offers after the selection tool, in its order.
inline constexpr std::array drawableTools{
    AnnotationToolType::rectangle, AnnotationToolType::oval,   AnnotationToolType::line,
    AnnotationToolType::arrow,     AnnotationToolType::pencil, AnnotationToolType::text,
    AnnotationToolType::counter,   AnnotationToolType::blur,   AnnotationToolType::highlighter,
    AnnotationToolType::spotlight,
};

QString toRaw(AnnotationToolType tool);
inline QString id(AnnotationToolType tool) {
    return toRaw(tool);
}
QString displayName(AnnotationToolType tool);
// SF Symbols name; the symbol table maps it onto the icon theme.
QString icon(AnnotationToolType tool);
QChar defaultShortcut(AnnotationToolType tool);

// Which controls the quick-properties bar shows while the tool is current and nothing is selected.
bool supportsQuickPropertiesBar(AnnotationToolType tool);
bool supportsQuickStrokeColor(AnnotationToolType tool);
bool supportsQuickStrokeWidth(AnnotationToolType tool);
bool supportsQuickCornerRadius(AnnotationToolType tool);
bool supportsQuickLineStyle(AnnotationToolType tool);
// False for every tool: the bar never shows a fill control.
bool supportsQuickFillColor(AnnotationToolType tool);
// The canvas commits a drawing of such a tool only when the pointer moved away from the press point.
bool requiresDragToCreateAnnotation(AnnotationToolType tool);

// The tools of the in-place annotation overlay, in toolbar order.
inline constexpr std::array inlineAnnotateTools{
    AnnotationToolType::selection,   AnnotationToolType::rectangle, AnnotationToolType::oval,
    AnnotationToolType::line,        AnnotationToolType::arrow,     AnnotationToolType::pencil,
    AnnotationToolType::text,        AnnotationToolType::tag,       AnnotationToolType::blur,
    AnnotationToolType::highlighter, AnnotationToolType::watermark,
};

inline size_t qHash(AnnotationToolType tool, size_t seed = 0) {
    return ::qHash(toRaw(tool), seed);
}
