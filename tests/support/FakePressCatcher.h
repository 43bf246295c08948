#pragma once

#include "Platform/WindowSystem/PressCatcher.h"

// The press catcher in memory: the test sees what it covers and plays the presses it takes.
class FakePressCatcher : public PressCatcher {
public:
    explicit FakePressCatcher(Handlers h) : handlers(std::move(h)) {}
    void cover(QWidget* window) override {
        covered = window;
        ++coverCount;
    }
    void uncover() override { covered = nullptr; }
    bool covers() const override { return covered != nullptr; }

    // A factory that hands each catcher it makes to `made`.
    static Factory into(FakePressCatcher*& made) {
        return [&made](Handlers h) {
            auto catcher = std::make_unique<FakePressCatcher>(std::move(h));
            made = catcher.get();
            return catcher;
        };
    }

    Handlers handlers;
    QWidget* covered = nullptr;
    int coverCount = 0;
};
