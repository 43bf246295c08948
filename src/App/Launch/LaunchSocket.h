#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The client side of the single-instance socket in plain C++: the forwarding launcher hands a
// request over with nothing but the C++ runtime loaded. Wire format: a 4-byte big-endian length,
// then the encoded request; the receiver answers one byte.
namespace LaunchSocket {

// The largest encoded request an instance takes.
inline constexpr size_t maxMessageSize = 64 * 1024;

// <runtime folder>/zurivedizoduvu-<display>.socket (see RuntimeDirectory); empty when there is no
// usable runtime folder.
std::string defaultPath();

enum class Delivery {
    delivered,
    // Nothing reached an instance: starting the application itself cannot run the request twice.
    notSent,
    // Sent whole but not acknowledged in time: the instance may still run it, so it must not be sent
    // again.
    unanswered,
};

// A busy instance answers when its event loop comes round: a launch gives it this long, since a
// request it took must not be sent again by an application started in its place.
inline constexpr int answerTimeoutMs = 10000;

// Sends one encoded request. With `waitForListenerMs`, a running instance that is not listening yet
// is waited for.
Delivery send(const std::string& socketPath, std::string_view body, int timeoutMs, int waitForListenerMs = 0);

// The exit status of a launch whose request is over: 0 when delivered; 1, with a message, when it
// went unanswered (the instance may still carry it out, so it must not be sent again). None when
// nothing was sent and the launch goes on to start the application.
std::optional<int> exitStatusAfter(Delivery delivery);

} // namespace LaunchSocket
