#pragma once

#include "Platform/WindowSystem/DisplayDirectory.h"

// A fixed display list that stands in for the X server's while it lives.
class FakeDisplayDirectory : public DisplayDirectory {
public:
    explicit FakeDisplayDirectory(std::vector<Display> list) : m_displays(std::move(list)) {
        setSystemOverride(this);
    }
    ~FakeDisplayDirectory() override { setSystemOverride(nullptr); }
    std::vector<Display> displays() const override { return m_displays; }
    std::vector<Display> m_displays;
};
