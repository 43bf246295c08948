#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

// Every failure of the capture engine.
class CaptureError {
public:
    enum class Kind { unavailable, captureFailed, saveFailed, permissionDenied, noDisplayFound, cancelled };

    CaptureError() = default; // `cancelled`
    static CaptureError unavailable(QString message) { return {Kind::unavailable, std::move(message)}; }
    static CaptureError captureFailed(QString reason) { return {Kind::captureFailed, std::move(reason)}; }
    static CaptureError saveFailed(QString reason) { return {Kind::saveFailed, std::move(reason)}; }
    static CaptureError permissionDenied() { return {Kind::permissionDenied, {}}; }
    static CaptureError noDisplayFound() { return {Kind::noDisplayFound, {}}; }
    static CaptureError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return m_kind; }
    // The message of `unavailable`, the reason of `captureFailed` and `saveFailed`.
    const QString& payload() const { return m_payload; }

    // Where the image of a save that failed went instead, so that nothing is lost without a word:
    // a file path, or the clipboard; neither when nothing could take it.
    struct Kept {
        QString path;
        bool onClipboard = false;
        bool operator==(const Kept&) const = default;
    };
    CaptureError keptAs(Kept kept) const {
        CaptureError e = *this;
        e.m_kept = std::move(kept);
        return e;
    }
    // Set on every save failure of a made image: the user is told of these.
    const std::optional<Kept>& kept() const { return m_kept; }

    // The user-facing text, from the "screen-capture.*" strings, with where the image was kept.
    QString localizedDescription() const;

    bool operator==(const CaptureError&) const = default;

private:
    QString description() const;
    CaptureError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind = Kind::cancelled;
    QString m_payload;
    std::optional<Kept> m_kept;
};

// The reason texts the engine wraps into its errors, from the "screen-capture.*" strings.
namespace CaptureErrorText {
QString couldNotCreateDirectory(const QString& fileSystemError);
QString webpEncodingFailed();
QString couldNotCreateImageDestination();
QString failedToWriteImageToDisk();
QString failedToWriteImageToDisk(const QString& fileSystemError);
QString fileWriteVerificationFailed(const QString& fileName);
QString unableToCaptureSelectedArea();
QString failedToCropCapturedImage();
QString selectionOutsideDisplayBounds();
QString failedToCreateImageFromFrame();
} // namespace CaptureErrorText

// What the engine's image-returning operations fail with: its own error or the window system's.
struct CaptureFailure {
    std::variant<CaptureError, PlatformCaptureError> error;

    CaptureFailure(CaptureError e) : error(std::move(e)) {}
    CaptureFailure(PlatformCaptureError e) : error(std::move(e)) {}
    QString localizedDescription() const;
    const CaptureError* captureError() const { return std::get_if<CaptureError>(&error); }
};

template <typename T> using CaptureExpected = std::expected<T, CaptureFailure>;

// The outcome of one capture or save. No equality, as callers compare cases only.
class CaptureResult {
public:
    enum class Kind { success, failure, copiedToClipboard };
    CaptureResult() : CaptureResult(Kind::failure, {}, CaptureError::cancelled()) {}
    static CaptureResult success(QUrl url) {
        return CaptureResult(Kind::success, std::move(url), CaptureError::cancelled());
    }
    static CaptureResult failure(CaptureError error) {
        return CaptureResult(Kind::failure, {}, std::move(error));
    }
    static CaptureResult copiedToClipboard() {
        return CaptureResult(Kind::copiedToClipboard, {}, CaptureError::cancelled());
    }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::success; }
    const QUrl& url() const { return m_url; }
    std::optional<CaptureError> error() const {
        return m_kind == Kind::failure ? std::optional<CaptureError>(m_error) : std::nullopt;
    }

private:
    CaptureResult(Kind k, QUrl u, CaptureError e) : m_kind(k), m_url(std::move(u)), m_error(std::move(e)) {}
    Kind m_kind;
    QUrl m_url;
    CaptureError m_error; // meaningful for failure only
};

// The encoding of a saved image.
class ImageFormat {
public:
    enum class Kind { jpeg, png, webp };
    static ImageFormat jpeg(double quality) { return ImageFormat(Kind::jpeg, quality); }
    static ImageFormat png() { return ImageFormat(Kind::png, 0); }
    static ImageFormat webp() { return ImageFormat(Kind::webp, 0); }

    Kind kind() const { return m_kind; }
    double quality() const { return m_quality; } // JPEG only
    QString fileExtension() const;
    QString utType() const;

    bool operator==(const ImageFormat&) const = default;

private:
    ImageFormat(Kind k, double q) : m_kind(k), m_quality(q) {}
    Kind m_kind;
    double m_quality;
};

class ScreenRecordingPermissionStatus {
public:
    enum class Kind { grantedButUnavailableDueToAppIdentity, notGranted, granted };
    static ScreenRecordingPermissionStatus grantedButUnavailableDueToAppIdentity(QString summary) {
        return {Kind::grantedButUnavailableDueToAppIdentity, std::move(summary)};
    }
    static ScreenRecordingPermissionStatus notGranted() { return {Kind::notGranted, {}}; }
    static ScreenRecordingPermissionStatus granted() { return {Kind::granted, {}}; }

    Kind kind() const { return m_kind; }
    const QString& summary() const { return m_summary; }
    bool operator==(const ScreenRecordingPermissionStatus&) const = default;

private:
    ScreenRecordingPermissionStatus(Kind k, QString s) : m_kind(k), m_summary(std::move(s)) {}
    Kind m_kind;
    QString m_summary;
};

struct MultiDisplayScreenshotResult {
    std::vector<QUrl> savedURLs;
    QMap<quint32, CaptureError> failures;
    qint64 acquisitionMilliseconds = 0;
    qint64 saveMilliseconds = 0;

    CaptureResult primaryCaptureResult() const;
};

class CaptureDownloadOutcome {
public:
    enum class Kind { saved, failed, cancelled };
    CaptureDownloadOutcome() : CaptureDownloadOutcome(Kind::cancelled, {}, CaptureError::cancelled()) {}
    static CaptureDownloadOutcome saved(QUrl url) {
        return {Kind::saved, std::move(url), CaptureError::cancelled()};
    }
    static CaptureDownloadOutcome failed(CaptureError e) { return {Kind::failed, {}, std::move(e)}; }
    static CaptureDownloadOutcome cancelled() { return {Kind::cancelled, {}, CaptureError::cancelled()}; }
    Kind kind() const { return m_kind; }
    const QUrl& url() const { return m_url; }
    std::optional<CaptureError> error() const {
        return m_kind == Kind::failed ? std::optional<CaptureError>(m_error) : std::nullopt;
    }

private:
    CaptureDownloadOutcome(Kind k, QUrl u, CaptureError e)
        : m_kind(k), m_url(std::move(u)), m_error(std::move(e)) {}
    Kind m_kind;
    QUrl m_url;
    CaptureError m_error;
};
