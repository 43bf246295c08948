#pragma once

// What a listener of ours on this machine (the launch socket, the sign-in's loopback listener)
// grants one peer, so that a flood of idle connections holds neither descriptors nor the listener.
namespace LocalListenerLimits {

// Connections one peer holds at once.
inline constexpr int maxConnectionsPerPeer = 4;
// A connection that has not sent its whole request by then is closed.
inline constexpr int idleTimeoutMs = 2000;

} // namespace LocalListenerLimits
