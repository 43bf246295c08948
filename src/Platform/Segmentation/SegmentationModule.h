#pragma once

#include "ForegroundSegmenter.h"

// OpenCV's network runner and the protobuf reader behind it live in a module of their own that is
// loaded with the first cut-out, so that an idle application maps neither.

// The module's one exported symbol: the segmenter it offers (the salient-object model when its
// file is installed, otherwise the GrabCut fallback), alive for the life of the process.
#define ZR_SEGMENTATION_SYMBOL "zrForegroundSegmenter"
using SegmentationModuleEntry = ForegroundSegmenter* (*)();

namespace SegmentationModule {
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace SegmentationModule
