#pragma once

#include <QString>
#include <memory>
#include <optional>

enum class RecordingInterruption;

// An error of the writer or the stream as the interruption rules see it: its domain, its code and
// the error that caused it, followed down the chain.
struct RecordingFailureCause {
    static inline const QString posixDomain = QStringLiteral("posix");
    static inline const QString mediaDomain = QStringLiteral("media"); // codes are the library's (-errno)
    static inline const QString streamDomain = QStringLiteral("stream");

    QString domain;
    int code = 0;
    std::shared_ptr<const RecordingFailureCause> underlying;
};

namespace RecordingInterruptions {
inline constexpr int64_t lowDiskSpaceBytes = 209'715'200; // 200 MiB: less than this reports
bool isOutOfSpace(const RecordingFailureCause& cause);
RecordingInterruption forWriterError(const std::optional<RecordingFailureCause>& cause);
RecordingInterruption forStreamError(const RecordingFailureCause& cause);
bool isLowOnSpace(int64_t availableBytes);
QString name(RecordingInterruption interruption);
// The bytes an unprivileged writer may still use on the volume of `folder`; absent when unknown.
std::optional<int64_t> availableBytes(const QString& folder);
} // namespace RecordingInterruptions
