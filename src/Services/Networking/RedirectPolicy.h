#pragma once

#include "URLError.h"
#include "URLRequest.h"

#include <QUrl>
#include <optional>

// Which redirects the URL session follows. A request that carries a credential (an Authorization
// header, a signature, a cookie) or a body stays on its origin, and on https or plain http to
// this machine, at every hop; any other request follows redirects that keep https.
namespace RedirectPolicy {

// https, or plain http to this machine's loopback ("localhost", 127.0.0.0/8, ::1).
bool isSecureTransport(const QUrl& url);
// Same scheme, host and port (the scheme's default when none is written).
bool sameOrigin(const QUrl& a, const QUrl& b);
bool carriesCredentials(const URLRequest& request, bool hasBody);
// The failure a redirect from `request` to `target` ends in, or none when it may be followed.
std::optional<URLError> refusal(const URLRequest& request, bool hasBody, const QUrl& target);

} // namespace RedirectPolicy
