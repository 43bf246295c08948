#include "AppBundleIdentity.h"

namespace AppBundleIdentity {

bool matches(const std::optional<QString>& identifier, bool debugBuild) {
    if (!identifier)
        return false;
    if (*identifier == expectedIdentifier)
        return true;
    return debugBuild && identifier->startsWith(expectedIdentifier + QLatin1Char('.'));
}

} // namespace AppBundleIdentity
