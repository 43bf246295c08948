#pragma once

#include "Platform/Camera/CameraSystem.h"

#include <QString>
#include <variant>

// The two failures of making the bubble; any other comes from the camera system unchanged.
enum class RecordingCameraOverlayError { noDevice, cannotAddInput };

using RecordingCameraFailure = std::variant<RecordingCameraOverlayError, CameraError>;

// For the log.
QString describe(const RecordingCameraFailure& failure);
