#pragma once

#include "LaunchRequest.h"

// The client side of the single-instance socket: what a launch needs to hand its request to the
// running instance. Plain sockets and QtCore only, so the launcher can run it before anything else.
namespace LaunchForwarding {

// $XDG_RUNTIME_DIR/zurivedizoduvu.socket; empty when there is no usable runtime folder.
QString defaultSocketPath();

// Sends `request` to the running instance. True when one received it. Needs no Qt application.
// With `waitForListenerMs`, a running instance that is not listening yet is waited for.
bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000,
             int waitForListenerMs = 0);

// True when a running instance accepts connections on `socketPath`; sends nothing.
bool isListening(const QString& socketPath);

} // namespace LaunchForwarding
