#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <optional>

// Paths are QStrings here, and a file name whose bytes are not UTF-8 cannot be one: decoded, it
// comes back as another name (U+FFFD in place of each bad byte), which may be another file's.
// Every road that takes a name from outside (launch arguments, file URLs, drops) refuses such a
// name through these, and opens nothing in its place.
namespace LocalFileName {

bool isUtf8(QByteArrayView bytes);
// The path of a local file URL; nothing for another URL or a name that is not UTF-8.
std::optional<QString> fromUrl(const QUrl& url);
// The name's bytes of a local file URL (percent escapes undone).
QByteArray bytesOf(const QUrl& url);
// Bytes that are not UTF-8 as \xNN, the rest as they are: how such a name is shown.
QString shown(QByteArrayView bytes);

} // namespace LocalFileName
