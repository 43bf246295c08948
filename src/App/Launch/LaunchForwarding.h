#pragma once

#include "LaunchRequest.h"

// The client side of the single-instance socket: what a launch needs to hand its request to the
// running instance. Plain sockets and QtCore only, so the launcher can run it before anything else.
namespace LaunchForwarding {

// $XDG_RUNTIME_DIR/zurivedizoduvu.socket; empty when there is no usable runtime folder.
QString defaultSocketPath();

enum class Delivery {
    delivered,
    // Nothing reached an instance: starting the application itself cannot run the request twice.
    notSent,
    // Sent whole but not acknowledged in time: the instance may still run it, so it must not be sent
    // again.
    unanswered,
};

// Sends `request` to the running instance. Needs no Qt application. With `waitForListenerMs`, a
// running instance that is not listening yet is waited for.
Delivery send(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000,
              int waitForListenerMs = 0);
// True when the running instance acknowledged `request`.
bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000,
             int waitForListenerMs = 0);

// True when a running instance accepts connections on `socketPath`; sends nothing.
bool isListening(const QString& socketPath);

} // namespace LaunchForwarding
