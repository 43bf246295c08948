/*
 * Exports the desktop module's function table, joining the GIO functions with one accessibility
 * object that is created on the first call.
 */
#include "DesktopModule.h"
#include "GioDesktop.h"
#include "Platform/Accessibility/AtspiAccessibility.h"

extern "C" __attribute__((visibility("default"))) const DesktopFunctions* zrDesktopFunctions() {
    static AtspiAccessibility accessibility;
    static const DesktopFunctions functions{
        .readGSettings = GioDesktop::readGSettings,
        .moveToTrash = GioDesktop::moveToTrash,
        .accessibility = &accessibility,
    };
    return &functions;
}
