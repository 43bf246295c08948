/*
 * Decides from the URLs and the request alone whether a hop may be followed, and builds the
 * URLError to return when it may not. refusal() first asks carriesCredentials(): a request that
 * does is held to sameOrigin() and then isSecureTransport(), while any other is checked for a fall
 * from https to http. namedAddressRefusal() puts the same origin and transport tests to an address
 * without looking at a request. Nothing here keeps state or touches the network.
 */
#include "RedirectPolicy.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace RedirectPolicy {

namespace {

// The default applies when the URL writes no port, so an https address without a port and one with
// :443 both give 443 and count as one origin. Any other scheme without a port gives -1.
int effectivePort(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

} // namespace

QString authority(const QUrl& url) {
    return url.port() == -1 ? url.host() : url.host() + u':' + QString::number(url.port());
}

bool isSecureTransport(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

bool sameHost(const QUrl& a, const QUrl& b) {
    // Two empty hosts do not match; scheme and port play no part.
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

bool carriesCredentials(const URLRequest& request, bool hasBody) {
    if (hasBody)
        return true;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        const QByteArray lower = name.toLower();
        if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" ||
            lower.startsWith("x-amz-") || lower.startsWith("x-goog-") || lower == "x-api-key")
            return true;
    }
    // A presigned address holds its signature in the query.
    for (const auto& [name, value] : QUrlQuery(request.url).queryItems()) {
        // Parameter names are lowered first, so X-Amz-Signature matches whatever its case.
        const QString lower = name.toLower();
        if (lower == u"x-amz-signature" || lower == u"x-amz-credential" || lower == u"x-goog-signature")
            return true;
    }
    return false;
}

std::optional<URLError> refusal(const URLRequest& request, bool hasBody, const QUrl& target) {
    const auto refused = [&](URLError::Refusal why) {
        return URLError{URLError::Code::redirectRefused, authority(target), why};
    };
    if (!target.isValid() || target.host().isEmpty())
        return refused(URLError::Refusal::otherAddress);
    const QString scheme = target.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return refused(URLError::Refusal::otherAddress);
    if (carriesCredentials(request, hasBody)) {
        // On the request's own host, what is refused is the plain transport, not the place.
        if (!sameOrigin(request.url, target))
            return refused(sameHost(request.url, target) && !isSecureTransport(target)
                               ? URLError::Refusal::plainHTTP
                               : URLError::Refusal::otherAddress);
        // Being on the same origin does not settle the transport: a request with a cookie to plain
        // http on a remote host is refused here even when the redirect stays on that host.
        if (!isSecureTransport(target))
            return refused(URLError::Refusal::plainHTTP);
        return std::nullopt;
    }
    // Nothing secret travels, but an https exchange is never continued in the clear.
    if (request.url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 && scheme != u"https")
        return refused(URLError::Refusal::plainHTTP);
    return std::nullopt;
}

std::optional<URLError> namedAddressRefusal(const QUrl& origin, const QUrl& named) {
    if (named.isValid() && !named.host().isEmpty() && sameOrigin(origin, named) && isSecureTransport(named))
        return std::nullopt;
    // Picks the reason only: http on the origin's own host gives plainHTTP, even on another port,
    // while http on a different host gives otherAddress.
    const bool plain = named.isValid() && sameHost(origin, named) &&
                       named.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 &&
                       !isSecureTransport(named);
    return URLError{URLError::Code::redirectRefused, authority(named),
                    plain ? URLError::Refusal::plainHTTP : URLError::Refusal::otherAddress};
}

} // namespace RedirectPolicy
