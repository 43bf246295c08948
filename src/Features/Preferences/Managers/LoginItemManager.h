#pragma once

// Launch at login. The system's login-item record is the only place the setting lives.
namespace LoginItemManager {

// Asked anew on every read.
bool isEnabled();
// Registers or unregisters whatever the current state; logs the outcome and, on success, asks the
// configuration file to follow. A failure reaches only the log.
void setEnabled(bool enabled);

} // namespace LoginItemManager
