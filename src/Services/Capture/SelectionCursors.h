#pragma once

#include "AreaSelectionBackdrop.h"

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QRectF>

// The overlay's own pointers: a thin crosshair with a ring for region selection (light over a
// dimmed screen, high contrast over an undimmed one) and a camera for picking a window.
namespace SelectionCursors {

enum class Kind { crosshairLight, crosshairHighContrast, applicationWindow, arrow };

// 32 × 32 images, hot spot (15, 15) measured from the top-left.
QImage crosshairImage(bool highContrast);
inline constexpr QPoint crosshairHotSpot{15, 15};
// The camera symbol with a one-pixel black outline; hot spot at its centre.
QImage applicationWindowImage();

const QCursor& vectorScreenshotCrosshairLight();
const QCursor& vectorScreenshotCrosshairHighContrast();
const QCursor& applicationWindowCursor();
const QCursor& cursor(Kind kind);

// The cursor an overlay shows for its state.
Kind activeCursorKind(AreaSelectionInteractionMode mode, bool selectionEnabled,
                      bool showSelectionAreaOverlay);

// Where the painted cursor stands (y-up view points) for a pointer, an image and its hot spot
// (from the image's top-left).
QRectF cursorProxyFrame(QPointF pointer, QPointF hotSpot, QSizeF imageSize);

} // namespace SelectionCursors
