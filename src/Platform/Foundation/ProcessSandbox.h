#pragma once

// Whether this process runs in an application sandbox: APP_SANDBOX_CONTAINER_ID or FLATPAK_ID is
// set. The one rule for the export folder, the configuration file and the session facts.
namespace ProcessSandbox {

bool isActive();

} // namespace ProcessSandbox
