/*
 * Converts the window position to and from its stored text and its localized name, and computes
 * where the window goes. The geometry is worked out in one place, `calculateOrigin`, in y-up
 * space; `topLeftInRoot` converts root coordinates into that space and the result back.
 */
#include "CloudUploadFloatingPosition.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Shared/Localization/Texts/CloudSettings.h"

QString toRaw(CloudUploadFloatingPosition position) {
    switch (position) {
    case CloudUploadFloatingPosition::top:
        return QStringLiteral("top");
    case CloudUploadFloatingPosition::center:
        return QStringLiteral("center");
    case CloudUploadFloatingPosition::bottom:
        return QStringLiteral("bottom");
    }
    return QStringLiteral("center");
}

namespace CloudUploadFloatingPositions {

QString displayName(CloudUploadFloatingPosition position) {
    switch (position) {
    case CloudUploadFloatingPosition::top:
        return L10n::CloudSettings::uploadsWindowPositionTop();
    case CloudUploadFloatingPosition::center:
        // Center shares the final return with a value outside the enumerators.
        break;
    case CloudUploadFloatingPosition::bottom:
        return L10n::CloudSettings::uploadsWindowPositionBottom();
    }
    return L10n::CloudSettings::uploadsWindowPositionCenter();
}

CloudUploadFloatingPosition stored(const UserDefaults& defaults) {
    return fromRaw<CloudUploadFloatingPosition>(setting.read(defaults))
        .value_or(CloudUploadFloatingPosition::center);
}

QPointF calculateOrigin(CloudUploadFloatingPosition position, const QSizeF& size, const QRectF& visibleFrame,
                        qreal padding) {
    // y-up: bottom() of a QRectF is its larger y, the top edge here.
    const qreal x = visibleFrame.center().x() - size.width() / 2;
    // With a 1000 × 800 frame at (0, 0), a 300 × 200 window and padding 20, x is 350 and y is 580
    // for top, 20 for bottom and 300 for center. Padding plays no part in the centred case.
    switch (position) {
    case CloudUploadFloatingPosition::top:
        return {x, visibleFrame.bottom() - size.height() - padding};
    case CloudUploadFloatingPosition::bottom:
        return {x, visibleFrame.top() + padding};
    case CloudUploadFloatingPosition::center:
        break;
    }
    return {x, visibleFrame.center().y() - size.height() / 2};
}

QPointF topLeftInRoot(CloudUploadFloatingPosition position, const QSizeF& size,
                      const QRectF& visibleFrameInRoot, qreal padding, const ScreenSpace& space) {
    const QPointF origin = calculateOrigin(position, size, space.fromRoot(visibleFrameInRoot), padding);
    // The whole rectangle is converted, not just its origin: flipping the y axis makes the
    // opposite horizontal edge the top, so the height is needed to find the top-left corner.
    return space.toRoot(QRectF(origin, size)).topLeft();
}

} // namespace CloudUploadFloatingPositions
