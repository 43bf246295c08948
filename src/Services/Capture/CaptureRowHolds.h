#pragma once

#include "Services/Activation/AppTermination.h"

// A capture being saved keeps a quit waiting until its history row is in: a termination signal
// between the file and the row would otherwise leave a file the history lists only at the next
// start. The save's hold covers the write; once the file has its name, the journal of owed rows
// keeps it with the row it owes (CaptureRowJournal::holdQuitFor) until the row is settled. Main
// thread.
namespace CaptureRowHolds {

// How long a quit waits for the rows of captures already being saved.
inline constexpr int quitWaitMs = 2000;

// Taken before a save starts writing; a save that fails, or owes no row, lets it go.
AppTermination::Hold forSave();

} // namespace CaptureRowHolds
