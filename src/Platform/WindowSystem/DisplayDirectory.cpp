#include "DisplayDirectory.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoDisplayDirectory final : public DisplayDirectory {
public:
    std::vector<Display> displays() const override { return {}; }
};

} // namespace

DisplayDirectory& DisplayDirectory::system() {
    if (auto* directory = InstalledFacility<DisplayDirectory>::get())
        return *directory;
    static NoDisplayDirectory none;
    return none;
}

void DisplayDirectory::setSystemOverride(DisplayDirectory* directory) {
    InstalledFacility<DisplayDirectory>::install(directory);
}
