#pragma once

#include "Platform/Input/SyntheticScrollPoster.h"

#include <functional>
#include <vector>

// Posts nothing: each click is counted and handed to `onClick`, which a test uses to scroll its
// page; the pointer is wherever the test puts it.
class FakeSyntheticScrollPoster final : public SyntheticScrollPoster {
public:
    bool available = true;
    std::optional<Pointer> current = Pointer{};
    std::function<void(int button)> onClick;
    std::vector<int> clicks;
    // Refuses clicks from this one on (-1: never).
    int failFrom = -1;

    bool isAvailable() const override { return available; }
    std::optional<Pointer> pointer() const override { return current; }

protected:
    bool postClick(int button) override {
        if (failFrom >= 0 && int(clicks.size()) >= failFrom)
            return false;
        clicks.push_back(button);
        if (onClick)
            onClick(button);
        return true;
    }
};
