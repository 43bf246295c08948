#pragma once

#include "Platform/Camera/CameraSystem.h"
#include "RecordingCameraDevice.h"

#include <optional>
#include <vector>

class UserDefaults;

// The cameras of the camera menu, the stored choice (RecordingSettings::cameraDeviceID) and camera access.
namespace RecordingCameraDeviceProvider {

// The stored identifier; absent or empty reads as "system-default".
QString storedDeviceID(const UserDefaults& defaults);
// Absent, empty and "system-default" are all absent.
std::optional<QString> normalizedCaptureDeviceID(const std::optional<QString>& id);
// The cameras in menu order: by name, case-insensitively, ties in discovery order. Every camera
// here is an external one, so no kind comes first.
std::vector<CameraDevice> captureDevices(CameraSystem& cameras);
// No identifier: the system's default camera, else the first. An identifier: that camera only.
std::optional<CameraDevice> captureDevice(CameraSystem& cameras, const std::optional<QString>& id);
// "System Default Camera", each camera once, then the stored camera as "Unavailable" when it is
// not connected.
std::vector<RecordingCameraDevice> availableDevices(CameraSystem& cameras,
                                                    const std::optional<QString>& selectedDeviceID);
// Whether the camera may be used. Nothing asks the user: the system's answer stands.
bool requestAccessIfNeeded(CameraSystem& cameras);
} // namespace RecordingCameraDeviceProvider
