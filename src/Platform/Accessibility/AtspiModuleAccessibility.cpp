/*
 * Each question goes to the accessibility object that the desktop module offers, looked up anew on
 * each call; without one, trust is reported as false, a request for it does nothing, and a hit
 * test answers apiDisabled.
 */
#include "AtspiModuleAccessibility.h"

#include "Platform/Desktop/DesktopModule.h"

namespace {

Accessibility* atspi() {
    const auto desktop = DesktopModule::functions();
    return desktop ? (*desktop)->accessibility : nullptr;
}

} // namespace

bool AtspiModuleAccessibility::isTrusted() {
    Accessibility* a = atspi();
    return a && a->isTrusted();
}

void AtspiModuleAccessibility::requestTrust() {
    if (Accessibility* a = atspi())
        a->requestTrust();
}

std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
AtspiModuleAccessibility::elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) {
    Accessibility* a = atspi();
    if (!a)
        return std::unexpected(AccessibilityError::apiDisabled);
    return a->elementAtPosition(rootPoint, processID);
}
