#pragma once

#include "CaptureTypes.h"

class UserDefaults;

// The format the screenshot format setting asks for: "png", "jpeg" (quality 0.9) or "webp"; a missing value
// or any other one gives PNG.
ImageFormat screenshotImageFormat(const UserDefaults& defaults);
