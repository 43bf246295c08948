/*
 * Lists the cameras for the menu and resolves a stored or requested identifier to a device.
 * Identifiers pass through `normalizedCaptureDeviceID` first, so the several spellings of
 * "default" take one path. No list is kept here: the listing functions ask the CameraSystem on
 * each call, so two calls may differ when a camera is plugged in between them.
 */
#include "RecordingCameraDeviceProvider.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Shared/Localization/Texts/Camera.h"

#include <QSet>
#include <algorithm>

namespace RecordingCameraDeviceProvider {

QString storedDeviceID(const UserDefaults& defaults) {
    const QString stored = RecordingSettings::cameraDeviceID.read(defaults);
    return stored.isEmpty() ? RecordingCameraDevice::systemDefaultID : stored;
}

std::optional<QString> normalizedCaptureDeviceID(const std::optional<QString>& id) {
    if (!id || id->isEmpty() || *id == RecordingCameraDevice::systemDefaultID)
        return std::nullopt;
    return id;
}

std::vector<CameraDevice> captureDevices(CameraSystem& cameras) {
    std::vector<CameraDevice> devices = cameras.devices();
    std::stable_sort(devices.begin(), devices.end(), [](const CameraDevice& a, const CameraDevice& b) {
        return QString::localeAwareCompare(a.localizedName.toCaseFolded(), b.localizedName.toCaseFolded()) <
               0;
    });
    return devices;
}

std::optional<CameraDevice> captureDevice(CameraSystem& cameras, const std::optional<QString>& requested) {
    const std::vector<CameraDevice> devices = captureDevices(cameras);
    if (const auto id = normalizedCaptureDeviceID(requested)) {
        for (const CameraDevice& d : devices)
            if (d.uniqueID == *id)
                return d;
        // A requested camera that is not listed is never replaced by the default; the overlay's
        // `create` turns this into `noDevice`.
        return std::nullopt;
    }
    // The default is the first node the system lists.
    const std::vector<CameraDevice> discovered = cameras.devices();
    // Listed anew because `devices` is sorted by name: with "B" discovered before "A", its front
    // would be "A".
    if (!discovered.empty())
        return discovered.front();
    return std::nullopt;
}

std::vector<RecordingCameraDevice> availableDevices(CameraSystem& cameras,
                                                    const std::optional<QString>& selected) {
    std::vector<RecordingCameraDevice> rows{RecordingCameraDevice::systemDefault()};
    // Seeded with the default's identifier, so that no device can add a second row under it.
    QSet<QString> seen{RecordingCameraDevice::systemDefaultID};
    for (const CameraDevice& d : captureDevices(cameras))
        if (!seen.contains(d.uniqueID)) {
            seen.insert(d.uniqueID);
            rows.push_back({d.uniqueID, d.localizedName, false, false, false});
        }
    // A default selection normalizes to absent and adds no row. The missing camera keeps its real
    // identifier, so the stored choice still matches a row.
    if (const auto id = normalizedCaptureDeviceID(selected); id && !seen.contains(*id))
        rows.push_back({*id, L10n::Camera::unavailable(), false, true, false});
    return rows;
}

bool requestAccessIfNeeded(CameraSystem& cameras) {
    switch (cameras.authorization()) {
    case CameraAuthorization::authorized:
    case CameraAuthorization::notDetermined:
        // There is no prompt to show: opening the node gives the answer.
        return true;
    case CameraAuthorization::restricted:
    case CameraAuthorization::denied:
        return false;
    }
    return false;
}

} // namespace RecordingCameraDeviceProvider
