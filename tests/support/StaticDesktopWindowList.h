#pragma once

#include "Platform/DesktopWindows/DesktopWindowSnapshot.h"

// Answers the snapshot it was given.
class StaticDesktopWindowList : public DesktopWindowList {
public:
    DesktopWindowSnapshot content;
    DesktopWindowSnapshot snapshot() override { return content; }
};
