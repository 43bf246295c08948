#pragma once

#include <QUrl>

// Opens a link found in screen content with the user's default handler. Only http and https
// links with a host are opened, and only through the desktop's URL handling, never a shell:
// recognized text is outside input.
namespace WebLinkOpener {

bool isOpenable(const QUrl& url);
// False when the link was refused or the desktop could not open it.
bool open(const QUrl& url);

} // namespace WebLinkOpener
