#pragma once

// The handles of an annotation. The four edge cases are never offered on annotations.
enum class ResizeHandle {
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    top,
    bottom,
    left,
    right,
    lineStart,
    lineEnd,
    arrowControl,
    textCalloutTail,
};

// Where handle rectangles are computed and tested: image points, or the canvas's view points
// (where the handle size holds on screen whatever the zoom).
enum class ResizeHandleCoordinateSpace { image, display };
