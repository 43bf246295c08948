/*
 * Supplies shared() and setShared(), with an autostart desktop file as default.
 */
#include "LoginItemService.h"

#include "Platform/Foundation/InstalledFacility.h"
#include "XdgAutostartLoginItem.h"

ZR_INSTALLED_FACILITY(LoginItemService, XdgAutostartLoginItem, shared, setShared)
