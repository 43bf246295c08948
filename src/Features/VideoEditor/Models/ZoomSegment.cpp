/*
 * Builds, limits, stores and compares the zoom segments of the timeline. Values given to the
 * constructor are forced into range, while those read from JSON skip that step and stay as stored.
 * Fitting a segment to a video is a separate step that returns a copy. Equality and hash cover the
 * same fields, so segments can serve as hash keys.
 */
#include "Features/VideoEditor/Models/ZoomSegment.h"

#include "Features/VideoEditor/Models/FactorText.h"
#include "Features/VideoEditor/Models/SegmentCoding.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {

// Not a number needs its own test because min and max would not reliably turn it into a bound.
// Infinities end at 0 or 1.
double unitCoordinate(double v) {
    if (std::isnan(v))
        return 0;
    return std::max(std::min(v, 1.0), 0.0);
}

double nonNegativeStart(double start) {
    return std::isfinite(start) && start > 0 ? start : 0;
}

} // namespace

ZoomSegment::ZoomSegment(const Values& v)
    : Values{.id = v.id,
             .startTime = nonNegativeStart(v.startTime),
             .duration = std::isnan(v.duration) || std::min(v.duration, 30.0) < 0.5
                             ? 0.5
                             : std::min(v.duration, 30.0),
             .zoomLevel =
                 std::isnan(v.zoomLevel) || std::min(v.zoomLevel, 4.0) < 1 ? 1 : std::min(v.zoomLevel, 4.0),
             .zoomCenter = QPointF(unitCoordinate(v.zoomCenter.x()), unitCoordinate(v.zoomCenter.y())),
             .zoomType = v.zoomType,
             .followSpeed = AutoFocusSettings::clampFollowSpeed(v.followSpeed),
             .focusMargin = AutoFocusSettings::clampFocusMargin(v.focusMargin),
             .isEnabled = v.isEnabled} {}

ZoomSegment ZoomSegment::clamped(double videoDuration) const {
    ZoomSegment copy = *this;
    // Leaves room for half a second before the end, but never starts below 0. In a 10 s video a
    // start of 9.8 moves to 9.5; in one of 0.3 s it becomes 0.
    copy.startTime = std::max(0.0, std::min(startTime, videoDuration - 0.5));
    // Measured from the moved start, so the order of these two lines matters: a 2 s segment moved
    // to 9.5 in a 10 s video keeps 0.5 s.
    copy.duration = std::min(duration, videoDuration - copy.startTime);
    return copy;
}

QString ZoomSegment::formattedZoomLevel() const {
    return FactorText::fixed(zoomLevel);
}

AutoFocusSettings ZoomSegment::autoFocusSettings() const {
    return {isAutoMode(), zoomLevel, followSpeed, focusMargin};
}

// The keys must match the list in fromJson exactly, as that refuses both a lacking and an extra
// one.
QJsonObject ZoomSegment::toJson() const {
    return {{QStringLiteral("id"), SegmentCoding::uuidText(id)},
            {QStringLiteral("startTime"), startTime},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("zoomLevel"), zoomLevel},
            {QStringLiteral("zoomCenter"), QJsonArray{zoomCenter.x(), zoomCenter.y()}},
            {QStringLiteral("zoomType"), toRaw(zoomType)},
            {QStringLiteral("followSpeed"), followSpeed},
            {QStringLiteral("focusMargin"), focusMargin},
            {QStringLiteral("isEnabled"), isEnabled}};
}

std::expected<ZoomSegment, QString> ZoomSegment::fromJson(const QJsonObject& json) {
    using namespace SegmentCoding;
    if (auto keys = requireExactKeys(json, {"id", "startTime", "duration", "zoomLevel", "zoomCenter",
                                            "zoomType", "followSpeed", "focusMargin", "isEnabled"});
        !keys)
        return std::unexpected(keys.error());
    const auto id = uuid(json, "id");
    const auto start = number(json, "startTime");
    const auto length = number(json, "duration");
    const auto level = number(json, "zoomLevel");
    const auto follow = number(json, "followSpeed");
    const auto margin = number(json, "focusMargin");
    const auto enabled = boolean(json, "isEnabled");
    // The results are dereferenced further down, so a failed one has to end the reading here.
    if (const auto error = firstError(id, start, length, level, follow, margin, enabled))
        return std::unexpected(*error);
    const QJsonValue center = json.value(QLatin1String("zoomCenter"));
    const QJsonArray point = center.toArray();
    // toArray gives an empty array for any other type, so the elements are looked at only once the
    // size is known to be 2.
    if (!center.isArray() || point.size() != 2 || !point[0].isDouble() || !point[1].isDouble())
        return std::unexpected(QStringLiteral("\"zoomCenter\" is not a point [x, y]"));
    const QJsonValue type = json.value(QLatin1String("zoomType"));
    const auto zoomType = type.isString() ? fromRaw<ZoomType>(type.toString()) : std::nullopt;
    if (!zoomType)
        return std::unexpected(QStringLiteral("\"zoomType\" is not \"auto\" or \"manual\""));

    // Only the fields the constructor does not alter go through it. The numbers are assigned
    // afterwards, since passing them in would clamp them: a stored zoom level of 6 stays 6.
    ZoomSegment segment({.id = *id, .zoomType = *zoomType, .isEnabled = *enabled});
    segment.startTime = *start;
    segment.duration = *length;
    segment.zoomLevel = *level;
    segment.zoomCenter = {point[0].toDouble(), point[1].toDouble()};
    segment.followSpeed = *follow;
    segment.focusMargin = *margin;
    return segment;
}

// The centre is compared by coordinate because QPointF's own comparison is fuzzy, and two centres
// that are merely close would be equal yet hash differently.
bool ZoomSegment::operator==(const ZoomSegment& o) const {
    return id == o.id && startTime == o.startTime && duration == o.duration && zoomLevel == o.zoomLevel &&
           zoomCenter.x() == o.zoomCenter.x() && zoomCenter.y() == o.zoomCenter.y() &&
           zoomType == o.zoomType && followSpeed == o.followSpeed && focusMargin == o.focusMargin &&
           isEnabled == o.isEnabled;
}

size_t qHash(const ZoomSegment& s, size_t seed) {
    return qHashMulti(seed, s.id, s.startTime, s.duration, s.zoomLevel, s.zoomCenter.x(), s.zoomCenter.y(),
                      toRaw(s.zoomType), s.followSpeed, s.focusMargin, s.isEnabled);
}
