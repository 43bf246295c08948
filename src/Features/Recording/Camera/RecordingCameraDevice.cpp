/*
 * Turns a camera menu row into its title: the default and unavailable flags win over the stored
 * name, which only a Continuity camera extends with a suffix.
 */
#include "RecordingCameraDevice.h"

#include "Shared/Localization/Texts/Camera.h"

QString RecordingCameraDevice::displayName() const {
    if (isSystemDefault)
        return L10n::Camera::systemDefault();
    if (isUnavailable)
        return L10n::Camera::unavailable();
    return isContinuityCamera ? name + QStringLiteral(" (") + L10n::Camera::continuity() + u')' : name;
}

RecordingCameraDevice RecordingCameraDevice::systemDefault() {
    return {systemDefaultID, L10n::Camera::systemDefault(), true, false, false};
}
