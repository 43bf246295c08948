#pragma once

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/Setting.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

class UserDefaults;
class ScreenCaptureBackend;
struct ShareableContent;

enum class CaptureOutputKind { screenshot, recording };

namespace CaptureOutputKinds {
inline constexpr Setting<QString> screenshotFileNameTemplate{"screenshot.fileNameTemplate",
                                                             "screenshot-{dateCompact}-{timeCompact}"};
inline constexpr Setting<QString> recordingFileNameTemplate{"recording.fileNameTemplate",
                                                            "recording-{dateCompact}-{timeCompact}"};
const Setting<QString>& templateSetting(CaptureOutputKind kind);
QString templatePreferenceKey(CaptureOutputKind kind);
QString defaultTemplate(CaptureOutputKind kind);
QString legacyDefaultTemplate(CaptureOutputKind kind);
QString typeTokenValue(CaptureOutputKind kind);
} // namespace CaptureOutputKinds

// The application that was frontmost when a capture started.
struct CaptureContext {
    std::optional<QString> appName;
    std::optional<QString> windowTitle;

    bool operator==(const CaptureContext&) const = default;

    // The active window's application; a few requests, not a walk over every window, yet still
    // one round trip to the X server: call it off the main thread.
    static CaptureContext fromFrontmostApp(ScreenCaptureBackend& backend);
    // The application of `pid` as the capture's loaded `content` names it (else its process).
    static CaptureContext fromPID(const ShareableContent* content, std::optional<qint32> pid,
                                  std::optional<QString> windowTitle);
};

// Names every file written from a capture: a template of date, type and application tokens turned
// into a safe base name (which may hold sub-folders), and a file name that clashes with nothing.
namespace CaptureOutputNaming {

QString resolvedTemplate(CaptureOutputKind kind, const UserDefaults& defaults);
QString resolveTemplateBaseName(const QString& templ, CaptureOutputKind kind, const QDateTime& date,
                                const CaptureContext& context);
QString resolveBaseName(const std::optional<QString>& customName, CaptureOutputKind kind,
                        const QDateTime& date, const CaptureContext& context, const UserDefaults& defaults);

// The first free "<base>.<ext>", "<base>_2.<ext>"... by an existence test (reserves nothing).
QUrl makeUniqueFileURL(const QUrl& directory, const QString& baseName, const QString& fileExtension);
// The same names, each taken with O_CREAT|O_EXCL, so that concurrent writers never share one.
// The parent folders must exist.
std::expected<QUrl, FileOperationError> reserveUniqueFileURL(const QUrl& directory, const QString& baseName,
                                                             const QString& fileExtension);
// `data` written under the first of the same names that is free, in one step: a crash leaves no
// empty or partial file under any of them. The parent folders must exist. `beforeNaming` is told
// each free name just before the file takes it.
std::expected<QUrl, FileOperationError>
writeUniqueFileURL(const QUrl& directory, const QString& baseName, const QString& fileExtension,
                   const QByteArray& data, const std::function<void(const QString&)>& beforeNaming = {});

// Steps, public for their tests.
QString parseTemplate(const QString& templ, CaptureOutputKind kind, const QDateTime& date,
                      const CaptureContext& context);
QString sanitizeBaseName(const QString& name);
QString sanitizePathComponent(const QString& component);
QString stripKnownExtension(const QString& piece);
QString fallbackName(CaptureOutputKind kind, const QDateTime& date);
QString format(const QDateTime& date, const QString& unicodePattern);
// Cuts a UTF-8 text to at most `maxBytes` without splitting a character.
QString truncatedToBytes(const QString& text, int maxBytes);

inline constexpr int maxPathComponentBytes = 255;

} // namespace CaptureOutputNaming
