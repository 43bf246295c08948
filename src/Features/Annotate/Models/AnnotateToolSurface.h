#pragma once

#include "Services/Annotation/AnnotationToolType.h"

// The surface an editor state serves: the editor window or the in-place overlay.
enum class AnnotateToolSurface { editor, inlineCapture };

// Whether the tool may be chosen by its key on this surface.
bool acceptsToolShortcut(AnnotateToolSurface surface, AnnotationToolType tool);
