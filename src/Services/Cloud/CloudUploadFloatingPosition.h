#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/Foundation/Setting.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class ScreenSpace;
class UserDefaults;

// Where the floating upload-history window opens on the screen under the pointer.
enum class CloudUploadFloatingPosition { top, center, bottom };

QString toRaw(CloudUploadFloatingPosition position);

template <> struct EnumCases<CloudUploadFloatingPosition> {
    static constexpr std::array all{CloudUploadFloatingPosition::top, CloudUploadFloatingPosition::center,
                                    CloudUploadFloatingPosition::bottom};
};

namespace CloudUploadFloatingPositions {

inline constexpr Setting<QString> setting{"cloud.uploads.floatingPosition", "center"};

// "Top", "Center" or "Bottom", in the language of the process.
QString displayName(CloudUploadFloatingPosition position);
// Absent or unknown: center.
CloudUploadFloatingPosition stored(const UserDefaults& defaults);
// The bottom-left origin of a window of `size`, in the y-up space of `visibleFrame`; horizontally
// centred without clamping.
QPointF calculateOrigin(CloudUploadFloatingPosition position, const QSizeF& size, const QRectF& visibleFrame,
                        qreal padding);
// The same rule for X11: the visible frame and the answer (the window's top-left) in root coordinates.
QPointF topLeftInRoot(CloudUploadFloatingPosition position, const QSizeF& size,
                      const QRectF& visibleFrameInRoot, qreal padding, const ScreenSpace& space);

} // namespace CloudUploadFloatingPositions
