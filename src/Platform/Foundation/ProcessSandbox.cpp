/*
 * Reports a sandbox when either variable exists, even with an empty value.
 */
#include "ProcessSandbox.h"

#include <QtGlobal>

namespace ProcessSandbox {

bool isActive() {
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID") || qEnvironmentVariableIsSet("FLATPAK_ID");
}

} // namespace ProcessSandbox
