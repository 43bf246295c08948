/*
 * Turns the engine's error, format and multi-display values into what callers show or store:
 * localized sentences, file extensions, type identifiers and one overall result. An error's text
 * is built in two steps, the reason from description() and then where the unsaved image was kept,
 * if anywhere. CaptureFailure forwards to whichever of its two error types it holds.
 */
#include "CaptureTypes.h"

#include "Shared/Localization/Texts/ScreenCapture.h"

QString CaptureError::localizedDescription() const {
    QString text = description();
    // A file path wins over the clipboard when both are set. With no record, or one naming neither
    // place, this stays empty and the reason is returned alone.
    const QString keptText = !m_kept ? QString()
                             : !m_kept->path.isEmpty()
                                 ? L10n::ScreenCapture::unsavedCaptureKeptAt(m_kept->path)
                             : m_kept->onClipboard ? L10n::ScreenCapture::unsavedCaptureKeptOnClipboard()
                                                   : QString();
    if (keptText.isEmpty())
        return text;
    // The reason is a fragment ("… disk: No space left on device"): it ends as a sentence first.
    static const QString sentenceEnds = QStringLiteral(".!?\u3002\uFF01\uFF1F");
    // The empty test must come first, as back() needs at least one character. "No space left on
    // device" gains a full stop before the kept text; a reason ending in "!" or a full-width stop
    // gains none.
    if (!text.isEmpty() && !sentenceEnds.contains(text.back()))
        text += u'.';
    return text + u' ' + keptText;
}

QString CaptureError::description() const {
    switch (m_kind) {
    case Kind::unavailable:
        return m_payload;
    case Kind::captureFailed:
        return L10n::ScreenCapture::captureFailed(m_payload);
    case Kind::saveFailed:
        return L10n::ScreenCapture::saveFailed(m_payload);
    case Kind::permissionDenied:
        return L10n::ScreenCapture::permissionDenied();
    case Kind::noDisplayFound:
        return L10n::ScreenCapture::noDisplayFound();
    case Kind::cancelled:
        return L10n::ScreenCapture::cancelled();
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new kind lacks its text.
    return {};
}

namespace CaptureErrorText {
QString couldNotCreateDirectory(const QString& e) {
    return L10n::ScreenCapture::couldNotCreateDirectory(e);
}
QString webpEncodingFailed() {
    return L10n::ScreenCapture::webpEncodingFailed();
}
QString couldNotCreateImageDestination() {
    return L10n::ScreenCapture::couldNotCreateImageDestination();
}
QString failedToWriteImageToDisk() {
    return L10n::ScreenCapture::failedToWriteImageToDisk();
}
QString failedToWriteImageToDisk(const QString& e) {
    return L10n::ScreenCapture::failedToWriteImageToDiskBecause(e);
}
QString fileWriteVerificationFailed(const QString& n) {
    return L10n::ScreenCapture::fileWriteVerificationFailed(n);
}
QString unableToCaptureSelectedArea() {
    return L10n::ScreenCapture::unableToCaptureSelectedArea();
}
QString failedToCropCapturedImage() {
    return L10n::ScreenCapture::failedToCropCapturedImage();
}
QString selectionOutsideDisplayBounds() {
    return L10n::ScreenCapture::selectionOutsideDisplayBounds();
}
QString failedToCreateImageFromFrame() {
    return L10n::ScreenCapture::failedToCreateImageFromFrame();
}
} // namespace CaptureErrorText

QString CaptureFailure::localizedDescription() const {
    if (const auto* e = std::get_if<CaptureError>(&error))
        return e->localizedDescription();
    // std::get throws on the wrong alternative, so this relies on the test above having ruled out
    // CaptureError.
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

// One saved file makes the whole result a success, even if other displays failed. Otherwise the
// failure with the lowest key is reported, as QMap keeps its keys sorted; with neither, no display
// was found.
CaptureResult MultiDisplayScreenshotResult::primaryCaptureResult() const {
    if (!savedURLs.empty())
        return CaptureResult::success(savedURLs.front());
    if (!failures.isEmpty())
        return CaptureResult::failure(failures.first());
    return CaptureResult::failure(CaptureError::noDisplayFound());
}
