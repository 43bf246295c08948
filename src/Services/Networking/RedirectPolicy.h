#pragma once

#include "URLError.h"
#include "URLRequest.h"

#include <QUrl>
#include <optional>

// Which redirects the URL session follows. A request that carries a credential (an Authorization
// header, a signature, a cookie) or a body stays on its origin, and on https or plain http to
// this machine, at every hop; any other request follows redirects that keep https.
namespace RedirectPolicy {

// Host and port as the refusals name them.
QString authority(const QUrl& url);
// https, or plain http to this machine's loopback ("localhost", 127.0.0.0/8, ::1).
bool isSecureTransport(const QUrl& url);
// Same scheme, host and port (the scheme's default when none is written).
bool sameOrigin(const QUrl& a, const QUrl& b);
bool sameHost(const QUrl& a, const QUrl& b);
bool carriesCredentials(const URLRequest& request, bool hasBody);
// The failure a redirect from `request` to `target` ends in, or none when it may be followed; its
// refusal says why (another address, or plain http on the request's own host).
std::optional<URLError> refusal(const URLRequest& request, bool hasBody, const QUrl& target);
// The failure that an address a peer's answer names for the requests that follow (an upload
// session's) ends in, or none when it is on `origin`'s scheme, host and port over a secure
// transport. It is no redirect, but the credential and the bytes would follow it all the same.
std::optional<URLError> namedAddressRefusal(const QUrl& origin, const QUrl& named);

} // namespace RedirectPolicy
