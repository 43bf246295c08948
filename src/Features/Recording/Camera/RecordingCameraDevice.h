#pragma once

#include <QString>

// One row of the camera menu.
struct RecordingCameraDevice {
    static inline const QString systemDefaultID = QStringLiteral("system-default");

    QString id; // the device's unique identifier, or "system-default"
    QString name;
    bool isSystemDefault = false;
    bool isUnavailable = false; // a stored device that is not connected now
    bool isContinuityCamera = false;

    // The menu title.
    QString displayName() const;
    static RecordingCameraDevice systemDefault();
    bool operator==(const RecordingCameraDevice&) const = default;
};
