#pragma once

class DatabaseRecoveryDialogs;

// The launch step that opens the database: on failure it loops through the recovery dialogs
// (repair, reset after confirmation, quit) until the database opens or the user quits.
namespace DatabaseLaunchGate {

inline constexpr const char* repairFailedNote =
    "Repair did not succeed. You can reset the database after backing up the current files, or quit Zelk Rovozizoro.";
inline constexpr const char* resetFailedNote = "Reset failed before Zelk Rovozizoro could create a fresh database.";
inline constexpr const char* freshDatabaseFailedNote =
    "Reset moved the old database files aside, but Zelk Rovozizoro still could not create a fresh database.";

// true: the launch goes on; false: the user chose to quit (the shell terminates).
bool run(DatabaseRecoveryDialogs& dialogs);

} // namespace DatabaseLaunchGate
