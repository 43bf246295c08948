/*
 * Gates tool shortcuts: the editor takes any tool, while the in-place overlay takes only the
 * listed ones, so a new tool is refused there until added.
 */
#include "Features/Annotate/Models/AnnotateToolSurface.h"

bool acceptsToolShortcut(AnnotateToolSurface surface, AnnotationToolType tool) {
    if (surface == AnnotateToolSurface::editor)
        return true;
    using T = AnnotationToolType;
    switch (tool) {
    case T::rectangle:
    case T::oval:
    case T::line:
    case T::arrow:
    case T::pencil:
    case T::text:
    case T::tag:
    case T::blur:
    case T::highlighter:
    case T::watermark:
        return true;
    default:
        return false;
    }
}
