/*
 * Chooses where uploads go from two stored facts: the saved mode text and the flag that a custom
 * storage is configured. `stored` reads both and leaves the choice to `resolve`.
 */
#include "CloudStorageMode.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudSettings.h"

QString toRaw(CloudStorageMode mode) {
    return mode == CloudStorageMode::zelkCloud ? QStringLiteral("zelk_cloud") : QStringLiteral("custom");
}

namespace CloudStorageModes {

CloudStorageMode resolve(const std::optional<QString>& storedRawValue, bool hasCustomConfiguration) {
    // Text that matches no mode counts as absent. A saved "custom" wins even when the configured
    // flag is false.
    if (storedRawValue)
        if (auto mode = fromRaw<CloudStorageMode>(*storedRawValue))
            return *mode;
    return hasCustomConfiguration ? CloudStorageMode::custom : CloudStorageMode::zelkCloud;
}

CloudStorageMode stored(const UserDefaults& defaults) {
    return resolve(defaults.optionalString(defaultsKey),
                   defaults.boolValue(CloudSettings::configured.name()));
}

} // namespace CloudStorageModes
