#include "Features/VideoEditor/Models/SpeedSegment.h"

#include "Features/VideoEditor/Models/AutoFocusSettings.h"
#include "Features/VideoEditor/Models/FactorText.h"
#include "Features/VideoEditor/Models/SegmentCoding.h"

#include <QHashFunctions>
#include <cmath>

SpeedSegment::SpeedSegment(QUuid id, double startTime, double duration, double rate, bool isEnabled)
    : id(id), startTime(std::isfinite(startTime) && startTime > 0 ? startTime : 0),
      duration(std::isfinite(duration) && duration >= 0.5 ? duration : 0.5), rate(clampRate(rate)),
      isEnabled(isEnabled) {}

QString SpeedSegment::formattedRate() const {
    return FactorText::significant(rate);
}

double SpeedSegment::clampRate(double rate) {
    return clampedToClosedRange(rate, 0.25, 8);
}

QJsonObject SpeedSegment::toJson() const {
    return {{QStringLiteral("id"), SegmentCoding::uuidText(id)},
            {QStringLiteral("startTime"), startTime},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("isEnabled"), isEnabled}};
}

std::expected<SpeedSegment, QString> SpeedSegment::fromJson(const QJsonObject& json) {
    using namespace SegmentCoding;
    if (auto keys = requireExactKeys(json, {"id", "startTime", "duration", "rate", "isEnabled"}); !keys)
        return std::unexpected(keys.error());
    const auto id = uuid(json, "id");
    const auto start = number(json, "startTime");
    const auto length = number(json, "duration");
    const auto rate = number(json, "rate");
    const auto enabled = boolean(json, "isEnabled");
    if (const auto error = firstError(id, start, length, rate, enabled))
        return std::unexpected(*error);
    SpeedSegment segment(*id, 0, 0.5, 1, *enabled);
    segment.startTime = *start;
    segment.duration = *length;
    segment.rate = *rate;
    return segment;
}

size_t qHash(const SpeedSegment& s, size_t seed) {
    return qHashMulti(seed, s.id, s.startTime, s.duration, s.rate, s.isEnabled);
}
