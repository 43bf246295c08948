#pragma once

#include "Services/Activation/AppTermination.h"

#include <QString>

// A capture being saved keeps a quit waiting until its history row is in: a termination signal
// between the file and the row would otherwise leave a file the history never shows. Main thread.
namespace CaptureRowHolds {

// How long a quit waits for the rows of captures already being saved.
inline constexpr int quitWaitMs = 2000;

// Taken before a save starts writing; a save that fails lets it go.
AppTermination::Hold forSave();
// The file is on disk: its hold now waits for the row, let go by settled() or after a while, for
// the saves whose callers add no row.
void written(const QString& path, AppTermination::Hold hold);
// The row is in, or never will be.
void settled(const QString& path);

} // namespace CaptureRowHolds
