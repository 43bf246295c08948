#pragma once

// The outcome of writing the current settings into the managed configuration file.
enum class ZelkConfigurationSyncStatus {
    alreadyCurrent,     // the file holds exactly the settings' text; nothing written
    synced,             // written: the file was missing or unchanged since it was last applied
    needsConfirmation,  // the user edited the file; nothing written until they agree
    permissionRequired, // no permission for the configuration folder; nothing read or written
};
