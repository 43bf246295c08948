#pragma once

#include "Platform/WindowSystem/DisplayDirectory.h"

// The RandR monitors of the X server the application is connected to (Qt's connection).
class X11DisplayDirectory final : public DisplayDirectory {
public:
    std::vector<Display> displays() const override;
};
