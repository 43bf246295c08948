#pragma once

#include "Features/VideoEditor/Models/AutoFocusSettings.h"
#include "Features/VideoEditor/Models/ZoomType.h"

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <expected>

// The values a zoom segment is made of, each named where one is built: {.id = id, .startTime = 2, ...}.
struct ZoomSegmentValues {
    QUuid id;
    double startTime = 0;
    double duration = 0.5;
    double zoomLevel = 1;
    QPointF zoomCenter{0.5, 0.5};
    ZoomType zoomType = ZoomType::manual;
    double followSpeed = 0.2;
    double focusMargin = 0.2;
    bool isEnabled = true;
};

// One zoom on the timeline, in seconds of the source file; the centre is normalised, top-left origin.
struct ZoomSegment : ZoomSegmentValues {
    using Values = ZoomSegmentValues;
    // Clamps each value: start at least 0, duration 0.5...30, level 1...4, centre 0...1, follow
    // speed and margin to their ranges; not a number (or an infinite start) takes the lower bound.
    explicit ZoomSegment(const Values& values);

    double endTime() const { return startTime + duration; }
    bool isAutoMode() const { return zoomType == ZoomType::auto_; }
    // Start inclusive, end exclusive.
    bool contains(double time) const { return startTime <= time && time < endTime(); }
    // Kept inside a video of the given length; the 0.5 s minimum is not applied again.
    ZoomSegment clamped(double videoDuration) const;
    QString formattedZoomLevel() const;
    AutoFocusSettings autoFocusSettings() const;

    QJsonObject toJson() const;
    // Every key required, no other key; values stored as read, unclamped.
    static std::expected<ZoomSegment, QString> fromJson(const QJsonObject& json);

    bool operator==(const ZoomSegment& o) const;
};

size_t qHash(const ZoomSegment& segment, size_t seed = 0);
