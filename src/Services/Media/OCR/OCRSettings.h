#pragma once

#include "Platform/Foundation/Setting.h"

// The text-recognition settings of the capture pane.
namespace OCRSettings {

inline constexpr Setting<bool> successNotificationEnabled{"ocr.successNotificationEnabled", false};
inline constexpr Setting<bool> linkDetectionEnabled{"ocr.linkDetectionEnabled", true};

} // namespace OCRSettings
