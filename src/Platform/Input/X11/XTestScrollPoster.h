#pragma once

#include "Platform/Input/SyntheticScrollPoster.h"

#include <memory>

// Wheel clicks through the XTEST extension over a connection of its own.
class XTestScrollPoster final : public SyntheticScrollPoster {
public:
    XTestScrollPoster();
    ~XTestScrollPoster() override;

    bool isAvailable() const override;
    std::optional<Pointer> pointer() const override;

protected:
    bool postClick(int button) override;
    Outcome postClickIf(int button, const PointerCheck& check) override;
    std::optional<int> syntheticDevice() const override;

private:
    struct Connection;
    std::unique_ptr<Connection> d;
};
