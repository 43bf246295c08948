/*
 * Words a failure for the log: a camera error gives its description, with any message in brackets,
 * and the other variant alternative gives one of two fixed sentences.
 */
#include "RecordingCameraOverlayError.h"

QString describe(const RecordingCameraFailure& failure) {
    if (const auto* camera = std::get_if<CameraError>(&failure))
        return camera->message.isEmpty()
                   ? camera->localizedDescription()
                   : camera->localizedDescription() + QStringLiteral(" (") + camera->message + u')';
    return std::get<RecordingCameraOverlayError>(failure) == RecordingCameraOverlayError::noDevice
               ? QStringLiteral("No camera matches the request")
               : QStringLiteral("The camera could not be added to the capture session");
}
