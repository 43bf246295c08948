/*
 * Reads and changes launch at login directly through the system's login-item service, keeping no
 * copy of the state here.
 */
#include "LoginItemManager.h"

#include "Platform/LoginItems/LoginItemService.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace LoginItemManager {

bool isEnabled() {
    // Every status other than enabled reads as off.
    return LoginItemService::shared().status() == LoginItemService::Status::enabled;
}

void setEnabled(bool enabled) {
    LoginItemService& service = LoginItemService::shared();
    const auto outcome = enabled ? service.registerApp() : service.unregisterApp();
    const LogContext context{
        {QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false")}};
    // A failed update ends here, before the sync is scheduled: nothing changed, so the
    // configuration file has nothing to follow.
    if (!outcome) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::preferences,
            DiagnosticError(QStringLiteral("LoginItemService"), 0, outcome.error()),
            QStringLiteral("Launch at login preference update failed"), context);
        return;
    }
    logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Launch at login preference updated"),
            context);
    // Reached after both registering and unregistering, so switching off is carried over as well.
    ZelkConfigurationSyncCoordinator::shared().scheduleSync(
        ZelkConfigurationSyncCoordinator::Reason::explicitChange);
}

} // namespace LoginItemManager
