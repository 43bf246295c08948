/*
 * Answers per-tool questions from one constant table whose row index is the enumerator's numeric
 * value. The raw key, icon, shortcut and capability queries all go through row(), while the
 * display name comes from a separate switch over localized text functions. A new tool therefore
 * needs a row at the matching position, an entry in EnumCases and a case in that switch.
 */
#include "Services/Annotation/AnnotationToolType.h"

#include "Shared/Localization/Texts/Annotate.h"
#include "Shared/Localization/Texts/AnnotateQuor.h"

namespace {

// The flags are filled by position and share one type, so a column inserted in the middle shifts
// the later values of every row without a compile error.
struct ToolRow {
    const char* raw;
    const char* icon;
    char shortcut;
    // quick bar, stroke colour, stroke width, corner radius, line style, drag to create
    bool bar, strokeColor, strokeWidth, cornerRadius, lineStyle, drag;
};

// One row per tool in declaration order.
constexpr ToolRow rows[] = {
    {"selection", "cursorarrow", 'v', false, false, false, false, false, false},
    {"crop", "crop", 'c', false, false, false, false, false, false},
    {"rectangle", "rectangle", 'r', true, true, true, true, true, true},
    {"filledRectangle", "rectangle.fill", 'f', true, true, true, true, true, true},
    {"oval", "oval", 'o', true, true, true, false, true, true},
    {"arrow", "arrow.up.right", 'a', true, true, true, false, true, true},
    {"line", "line.diagonal", 'l', true, true, true, false, true, true},
    {"text", "textformat", 't', true, true, false, true, false, false},
    {"highlighter", "highlighter", 'h', true, true, true, false, false, false},
    {"blur", "mosaic", 'b', true, false, true, false, false, true},
    {"spotlight", "flashlight.on.fill", 's', true, true, true, true, true, true},
    {"counter", "number.circle", 'n', true, true, true, false, false, false},
    {"watermark", "seal", 'w', true, true, false, false, false, true},
    {"pencil", "pencil", 'p', true, true, true, false, false, false},
    {"mockup", "cube.transparent", 'm', false, false, false, false, false, false},
    {"tag", "tag", 'g', true, false, false, false, false, false},
};
// Compares counts only: a forgotten row stops the build, but two swapped rows compile and give
// each tool the other's key, icon and flags.
static_assert(std::size(rows) == EnumCases<AnnotationToolType>::all.size());

// No range check, so the argument must be a declared enumerator. For example, text has value 7 and
// reads the eighth row, with shortcut 't'.
const ToolRow& row(AnnotationToolType tool) {
    return rows[static_cast<size_t>(tool)];
}

} // namespace

// The header's id() and qHash() are built on this text, so editing a raw string changes the stored
// key and the hash together.
QString toRaw(AnnotationToolType tool) {
    return QString::fromLatin1(row(tool).raw);
}

QString displayName(AnnotationToolType tool) {
    using T = AnnotationToolType;
    // There is no default case, which lets compilers warn when a new tool lacks a name; the empty
    // string below is reached only by a value outside the enumerators.
    switch (tool) {
    case T::selection:
        return L10n::Annotate::selectionTool();
    case T::crop:
        return L10n::Annotate::cropTool();
    case T::rectangle:
        return L10n::Annotate::rectangleTool();
    case T::filledRectangle:
        return L10n::Annotate::filledRectangleTool();
    case T::oval:
        return L10n::Annotate::ovalTool();
    case T::arrow:
        return L10n::Annotate::arrowTool();
    case T::line:
        return L10n::Annotate::lineTool();
    case T::text:
        return L10n::Annotate::textTool();
    case T::highlighter:
        return L10n::Annotate::highlighterTool();
    case T::blur:
        return L10n::Annotate::blurTool();
    case T::spotlight:
        return L10n::Annotate::spotlightTool();
    case T::counter:
        return L10n::Annotate::counterTool();
    case T::watermark:
        return L10n::Annotate::watermarkTool();
    case T::pencil:
        return L10n::Annotate::pencilTool();
    case T::mockup:
        return L10n::Annotate::mockupTool();
    case T::tag:
        return L10n::AnnotateQuor::tag();
    }
    return {};
}

QString icon(AnnotationToolType tool) {
    return QString::fromLatin1(row(tool).icon);
}

QChar defaultShortcut(AnnotationToolType tool) {
    return QChar::fromLatin1(row(tool).shortcut);
}

bool supportsQuickPropertiesBar(AnnotationToolType tool) {
    return row(tool).bar;
}
bool supportsQuickStrokeColor(AnnotationToolType tool) {
    return row(tool).strokeColor;
}
bool supportsQuickStrokeWidth(AnnotationToolType tool) {
    return row(tool).strokeWidth;
}
bool supportsQuickCornerRadius(AnnotationToolType tool) {
    return row(tool).cornerRadius;
}
// True for the arrow tool as a whole; AnnotationType::supportsQuickLineStyle narrows this to
// classic arrows once an annotation exists.
bool supportsQuickLineStyle(AnnotationToolType tool) {
    return row(tool).lineStyle;
}
bool supportsQuickFillColor(AnnotationToolType) {
    return false;
}
// False for the freehand pencil and highlighter as well as for text and counter.
bool requiresDragToCreateAnnotation(AnnotationToolType tool) {
    return row(tool).drag;
}
