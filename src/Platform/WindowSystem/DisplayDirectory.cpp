#include "DisplayDirectory.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoDisplayDirectory final : public DisplayDirectory {
public:
    std::vector<Display> displays() const override { return {}; }
};

} // namespace

DisplayDirectory& DisplayDirectory::system() {
    return InstalledFacility<DisplayDirectory>::getOr<NoDisplayDirectory>();
}

void DisplayDirectory::setSystemOverride(DisplayDirectory* directory) {
    InstalledFacility<DisplayDirectory>::install(directory);
}
