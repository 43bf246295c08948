#include "WorkspaceObserver.h"

#include "Platform/Foundation/InstalledFacility.h"

WorkspaceObserver& WorkspaceObserver::shared() {
    return InstalledFacility<WorkspaceObserver>::getOr<WorkspaceObserver>();
}

void WorkspaceObserver::setShared(WorkspaceObserver* observer) {
    InstalledFacility<WorkspaceObserver>::install(observer);
}
