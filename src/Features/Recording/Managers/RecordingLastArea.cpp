#include "RecordingLastArea.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"

#include <cmath>

void RecordingLastArea::save(UserDefaults& defaults, const QRectF& rect) {
    defaults.set(QStringLiteral("recording.lastAreaRect"),
                 QVariantMap{{QStringLiteral("x"), rect.x()},
                             {QStringLiteral("y"), rect.y()},
                             {QStringLiteral("width"), rect.width()},
                             {QStringLiteral("height"), rect.height()}});
}

std::optional<QRectF> RecordingLastArea::load(const UserDefaults& defaults,
                                              const std::vector<RecordingScreen>& screens) {
    const QVariantMap map = defaults.dictionary(QStringLiteral("recording.lastAreaRect"));
    double values[4];
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QVariant v = map.value(QString::fromLatin1(names[i]));
        if (!UserDefaults::isNumber(v) || v.typeId() == QMetaType::Bool)
            return std::nullopt;
        values[i] = v.toDouble();
        if (!std::isfinite(values[i]))
            return std::nullopt;
    }
    const QRectF rect(values[0], values[1], values[2], values[3]);
    for (const RecordingScreen& s : screens)
        if (CGRectMath::intersects(s.frame, rect))
            return rect;
    return std::nullopt;
}
