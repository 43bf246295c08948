#pragma once

// The framed image's default geometry, shared by the editor state, the canvas, the exporter and
// the after-capture preset step.
namespace AnnotateCanvasDefaults {
inline constexpr double cornerRadius = 0;
inline constexpr double shadowRadius = 15;
inline constexpr double shadowOffsetX = 0;
inline constexpr double shadowOffsetY = 8;
} // namespace AnnotateCanvasDefaults
