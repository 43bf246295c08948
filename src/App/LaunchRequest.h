#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <optional>

// What a launch asks of the application: URLs of our scheme and files to open. An empty request
// is a plain reopen.
struct LaunchRequest {
    QList<QUrl> urls;
    QStringList files; // absolute paths

    static constexpr qsizetype maxEncodedSize = 64 * 1024;

    bool isReopen() const { return urls.isEmpty() && files.isEmpty(); }

    // Command-line arguments after the program name; relative paths are taken from `workingDirectory`.
    static LaunchRequest fromArguments(const QStringList& arguments, const QString& workingDirectory);

    QByteArray encode() const;
    // Rejects anything that is not a well-formed request of our own: other schemes, relative
    // paths, oversized or malformed messages.
    static std::optional<LaunchRequest> decode(const QByteArray& data);

    bool operator==(const LaunchRequest&) const = default;
};
