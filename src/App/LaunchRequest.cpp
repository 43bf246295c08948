/*
 * Builds a launch request from command-line arguments and converts requests to and from versioned
 * JSON. The two ways in differ in strictness: the argument reader skips what it does not handle
 * and goes on, while the decoder refuses the whole message at the first bad entry. Both clean file
 * paths and parse URLs in tolerant mode.
 */
#include "LaunchRequest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The colon is part of the match, so a file merely named like the scheme is still taken as a file.
bool isOurScheme(const QString& text) {
    return text.startsWith(QLatin1String("zurivedizoduvu:"), Qt::CaseInsensitive);
}
} // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments, const QString& workingDirectory) {
    LaunchRequest request;
    for (const QString& arg : arguments) {
        // A file whose name begins with a hyphen has to be given with a directory, as in "./-x".
        if (arg.isEmpty() || arg.startsWith(QLatin1Char('-')))
            continue; // options are the process's own business
        if (isOurScheme(arg)) {
            request.urls.append(QUrl(arg, QUrl::TolerantMode));
            continue;
        }
        const QUrl asUrl(arg);
        if (asUrl.isLocalFile()) {
            request.files.append(QDir::cleanPath(asUrl.toLocalFile()));
            continue;
        }
        // An absolute argument stays as it is; "a/../b.png" with working directory "/w" becomes
        // "/w/b.png".
        request.files.append(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(arg)));
    }
    return request;
}

QByteArray LaunchRequest::encode() const {
    QJsonArray u, f;
    for (const QUrl& url : urls)
        u.append(url.toString(QUrl::FullyEncoded));
    for (const QString& file : files)
        f.append(file);
    return QJsonDocument(QJsonObject{{QStringLiteral("v"), 1},
                                     {QStringLiteral("urls"), u},
                                     {QStringLiteral("files"), f}})
        .toJson(QJsonDocument::Compact);
}

std::optional<LaunchRequest> LaunchRequest::decode(const QByteArray& data) {
    // Checked before parsing, so an oversized message costs no JSON work.
    if (data.size() > maxEncodedSize)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // toInt gives 0 for a missing or non-numeric version, which fails here too. Both lists must be
    // present, though they may be empty.
    if (o.value(QStringLiteral("v")).toInt() != 1 || !o.value(QStringLiteral("urls")).isArray() ||
        !o.value(QStringLiteral("files")).isArray())
        return std::nullopt;
    LaunchRequest request;
    for (const QJsonValue& v : o.value(QStringLiteral("urls")).toArray()) {
        if (!v.isString() || !isOurScheme(v.toString()))
            return std::nullopt;
        request.urls.append(QUrl(v.toString(), QUrl::TolerantMode));
    }
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray()) {
        // There is no working directory to resolve against here, so relative paths are refused. A
        // null character would cut the name short in system calls that take C strings.
        if (!v.isString() || !QDir::isAbsolutePath(v.toString()) || v.toString().contains(QChar(0)))
            return std::nullopt;
        request.files.append(QDir::cleanPath(v.toString()));
    }
    return request;
}
