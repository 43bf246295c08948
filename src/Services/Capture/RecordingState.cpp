/*
 * Turns a recorder state into its fixed log word; the switch has no default, and a value outside
 * the enum gives an empty string.
 */
#include "RecordingState.h"

QString recordingStateName(RecordingState state) {
    switch (state) {
    case RecordingState::idle:
        return QStringLiteral("idle");
    case RecordingState::preparing:
        return QStringLiteral("preparing");
    case RecordingState::recording:
        return QStringLiteral("recording");
    case RecordingState::paused:
        return QStringLiteral("paused");
    case RecordingState::stopping:
        return QStringLiteral("stopping");
    }
    return {};
}
