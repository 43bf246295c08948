#include "DisplayDirectory.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoDisplayDirectory final : public DisplayDirectory {
public:
    std::vector<Display> displays() const override { return {}; }
};

} // namespace

ZR_INSTALLED_FACILITY(DisplayDirectory, NoDisplayDirectory, system, setSystemOverride)
