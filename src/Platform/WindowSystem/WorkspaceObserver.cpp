/*
 * Defines the observer's static `shared` and `setShared` through the installed-facility macro.
 */
#include "WorkspaceObserver.h"

#include "Platform/Foundation/InstalledFacility.h"

ZR_INSTALLED_FACILITY(WorkspaceObserver, WorkspaceObserver, shared, setShared)
