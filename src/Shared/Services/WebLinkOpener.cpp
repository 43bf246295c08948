/*
 * Checks a link's scheme and host before handing it to the desktop, so a refused link never
 * reaches openUrl.
 */
#include "WebLinkOpener.h"

#include <QDesktopServices>

namespace WebLinkOpener {

bool isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool open(const QUrl& url) {
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace WebLinkOpener
