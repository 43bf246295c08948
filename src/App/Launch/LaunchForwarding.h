#pragma once

#include "App/Launch/LaunchSocket.h"
#include "LaunchRequest.h"

// The client side of the single-instance socket for a parsed request (QtCore only, no Qt
// application needed); the socket itself is LaunchSocket's.
namespace LaunchForwarding {

using Delivery = LaunchSocket::Delivery;

// LaunchSocket::defaultPath(): the runtime folder's socket of this display; empty when there is no
// usable runtime folder.
QString defaultSocketPath();

// Sends `request` to the running instance. With `waitForListenerMs`, a running instance that is not
// listening yet is waited for.
Delivery send(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000,
              int waitForListenerMs = 0);
// True when the running instance acknowledged `request`.
bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000,
             int waitForListenerMs = 0);

} // namespace LaunchForwarding
