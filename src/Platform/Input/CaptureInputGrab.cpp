#include "CaptureInputGrab.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoCaptureInputGrab final : public CaptureInputGrab {
public:
    bool isAvailable() override { return false; }
    StartResult start(const std::vector<std::uint32_t>&, std::vector<std::uint32_t>&) override {
        return StartResult::noDisplay;
    }
    void stop() override {}
    bool regrab() override { return false; }
};

} // namespace

ZR_INSTALLED_FACILITY(CaptureInputGrab, NoCaptureInputGrab, shared, setShared)
