#include "WorkspaceObserver.h"

#include "Platform/Foundation/InstalledFacility.h"

WorkspaceObserver& WorkspaceObserver::shared() {
    if (auto* observer = InstalledFacility<WorkspaceObserver>::get())
        return *observer;
    static WorkspaceObserver silent;
    return silent;
}

void WorkspaceObserver::setShared(WorkspaceObserver* observer) {
    InstalledFacility<WorkspaceObserver>::install(observer);
}
