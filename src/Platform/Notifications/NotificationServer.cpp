/*
 * Hands lookup and installation of the shared service to one `InstalledFacility`, keeping no
 * pointer here.
 */
#include "NotificationServer.h"

#include "Platform/Foundation/InstalledFacility.h"

NotificationServer* NotificationServer::shared() {
    return InstalledFacility<NotificationServer>::get();
}

void NotificationServer::setShared(NotificationServer* server) {
    InstalledFacility<NotificationServer>::install(server);
}
