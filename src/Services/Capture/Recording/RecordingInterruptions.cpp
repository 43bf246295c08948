/*
 * Sorts recording failures into interruption kinds and measures the free space of a volume. Writer
 * and stream errors share one test for a full disk and differ only in the kind they fall back to.
 */
#include "RecordingInterruptions.h"

#include "ScreenRecordingManager.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace RecordingInterruptions {

bool isOutOfSpace(const RecordingFailureCause& cause) {
    // The cause itself is the first link, so a storage error counts at any depth, even wrapped in
    // a stream error.
    for (const RecordingFailureCause* c = &cause; c; c = c->underlying.get()) {
        if (c->domain == RecordingFailureCause::posixDomain && (c->code == ENOSPC || c->code == EDQUOT))
            return true;
        // The same errno values negated: ENOSPC, 28 on Linux, arrives as -28.
        if (c->domain == RecordingFailureCause::mediaDomain && (c->code == -ENOSPC || c->code == -EDQUOT))
            return true;
    }
    return false;
}

RecordingInterruption forWriterError(const std::optional<RecordingFailureCause>& cause) {
    return cause && isOutOfSpace(*cause) ? RecordingInterruption::insufficientStorage
                                         : RecordingInterruption::captureFailed;
}

RecordingInterruption forStreamError(const RecordingFailureCause& cause) {
    // Nothing on X11 means "the user stopped sharing": every other stream error is a device failure.
    return isOutOfSpace(cause) ? RecordingInterruption::insufficientStorage
                               : RecordingInterruption::deviceFailure;
}

bool isLowOnSpace(int64_t availableBytes) {
    // Strictly less: exactly 209,715,200 bytes is not low.
    return availableBytes < lowDiskSpaceBytes;
}

QString name(RecordingInterruption interruption) {
    switch (interruption) {
    case RecordingInterruption::insufficientStorage:
        return QStringLiteral("insufficientStorage");
    case RecordingInterruption::deviceFailure:
        return QStringLiteral("deviceFailure");
    case RecordingInterruption::captureFailed:
        return QStringLiteral("captureFailed");
    case RecordingInterruption::displayRemoved:
        return QStringLiteral("displayRemoved");
    // Leaves the switch so that a value outside the enumerators gets a name too.
    case RecordingInterruption::stoppedBySystem:
        break;
    }
    return QStringLiteral("stoppedBySystem");
}

std::optional<int64_t> availableBytes(const QString& folder) {
    struct statvfs info {};
    if (statvfs(folder.toLocal8Bit().constData(), &info) != 0)
        return std::nullopt;
    // Blocks are counted in f_frsize units: 51,200 of 4096 bytes make 209,715,200.
    return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

} // namespace RecordingInterruptions
