#include "CaptureTypes.h"

QString CaptureError::localizedDescription() const {
    switch (m_kind) {
    case Kind::unavailable:
        return m_payload;
    case Kind::captureFailed:
        return QStringLiteral("Capture failed: %1").arg(m_payload);
    case Kind::saveFailed:
        return QStringLiteral("Failed to save screenshot: %1").arg(m_payload);
    case Kind::permissionDenied:
        return QStringLiteral("Screen capture permission denied");
    case Kind::noDisplayFound:
        return QStringLiteral("No display found to capture");
    case Kind::cancelled:
        return QStringLiteral("Capture was cancelled");
    }
    return {};
}

namespace CaptureErrorText {
QString couldNotCreateDirectory(const QString& e) {
    return QStringLiteral("Could not create the save folder: %1").arg(e);
}
QString webpEncodingFailed() {
    return QStringLiteral("WebP encoding failed");
}
QString couldNotCreateImageDestination() {
    return QStringLiteral("Could not create the image destination");
}
QString failedToWriteImageToDisk() {
    return QStringLiteral("Failed to write the image to disk");
}
QString fileWriteVerificationFailed(const QString& n) {
    return QStringLiteral("File write verification failed for %1").arg(n);
}
QString unableToCaptureSelectedArea() {
    return QStringLiteral("Unable to capture the selected area.");
}
QString failedToCropCapturedImage() {
    return QStringLiteral("Failed to crop the captured image");
}
QString selectionOutsideDisplayBounds() {
    return QStringLiteral("The selected area is outside the display bounds");
}
QString failedToCreateImageFromFrame() {
    return QStringLiteral("Failed to create an image from the captured frame");
}
} // namespace CaptureErrorText

QString CaptureFailure::localizedDescription() const {
    if (const auto* e = std::get_if<CaptureError>(&error))
        return e->localizedDescription();
    return std::get<PlatformCaptureError>(error).description;
}

QString ImageFormat::fileExtension() const {
    switch (m_kind) {
    case Kind::jpeg:
        return QStringLiteral("jpg");
    case Kind::png:
        return QStringLiteral("png");
    case Kind::webp:
        return QStringLiteral("webp");
    }
    return {};
}

QString ImageFormat::utType() const {
    switch (m_kind) {
    case Kind::jpeg:
        return QStringLiteral("public.jpeg");
    case Kind::png:
        return QStringLiteral("public.png");
    case Kind::webp:
        return QStringLiteral("org.webmproject.webp");
    }
    return {};
}

CaptureResult MultiDisplayScreenshotResult::primaryCaptureResult() const {
    if (!savedURLs.empty())
        return CaptureResult::success(savedURLs.front());
    if (!failures.isEmpty())
        return CaptureResult::failure(failures.first());
    return CaptureResult::failure(CaptureError::noDisplayFound());
}
