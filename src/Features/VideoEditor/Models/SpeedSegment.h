#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <array>
#include <expected>

// One playback-rate change on the timeline, in seconds of the source file.
struct SpeedSegment {
    QUuid id;
    double startTime = 0;
    double duration = 0.5;
    double rate = 1;
    bool isEnabled = true;

    // Start at least 0, duration at least 0.5 (not a number or infinite gives 0.5), rate by clampRate.
    SpeedSegment(QUuid id, double startTime, double duration, double rate, bool isEnabled);

    // The rates the timeline offers, in the order it offers them.
    static constexpr std::array<double, 6> presets{0.25, 0.5, 1, 2, 4, 8};

    double endTime() const { return startTime + duration; }
    QString formattedRate() const;
    // 0.25...8; not a number gives 0.25.
    static double clampRate(double rate);

    QJsonObject toJson() const;
    // Every key required, no other key; values stored as read, unclamped.
    static std::expected<SpeedSegment, QString> fromJson(const QJsonObject& json);

    bool operator==(const SpeedSegment&) const = default;
};

size_t qHash(const SpeedSegment& segment, size_t seed = 0);
