/*
 * Keeps one rectangle in the user defaults as a map of four numbers. `save` writes it, `stored`
 * checks and rebuilds it, and `load` adds the test against the screens passed in.
 */
#include "ScreenshotLastAreaStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"

namespace ScreenshotLastAreaStore {

void save(const QRectF& rect, UserDefaults& defaults) {
    defaults.set(key, QVariantMap{{QStringLiteral("x"), rect.x()},
                                  {QStringLiteral("y"), rect.y()},
                                  {QStringLiteral("width"), rect.width()},
                                  {QStringLiteral("height"), rect.height()}});
}

std::optional<QRectF> load(const UserDefaults& defaults, const std::vector<CaptureScreen>& screens) {
    const std::optional<QRectF> rect = stored(defaults);
    if (!rect)
        return std::nullopt;
    // One overlapping screen is enough, and the rectangle comes back whole, not clipped to that
    // screen.
    for (const CaptureScreen& screen : screens)
        if (CGRectMath::intersects(screen.frame, *rect))
            return rect;
    return std::nullopt;
}

std::optional<QRectF> stored(const UserDefaults& defaults) {
    const QVariant stored = defaults.object(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    double values[4];
    const char* names[] = {"x", "y", "width", "height"};
    // The names follow the argument order of QRectF below. One missing or non-numeric entry
    // rejects the whole rectangle, so no partly filled one gets out.
    for (int i = 0; i < 4; ++i) {
        const QVariant v = map.value(QString::fromLatin1(names[i]));
        if (!UserDefaults::isNumber(v))
            return std::nullopt;
        values[i] = v.toDouble();
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

} // namespace ScreenshotLastAreaStore
