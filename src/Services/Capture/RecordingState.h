#pragma once

#include <QString>

// The recorder's states, as the recorder, its session, the status item and the URL routes follow
// them. Every reader switches over all of them, so a new state is handled everywhere or fails to build.
enum class RecordingState { idle, preparing, recording, paused, stopping };

// "idle", "preparing", "recording", "paused", "stopping", for the log.
QString recordingStateName(RecordingState state);
