#pragma once

#include "App/Launch/DockMenuAction.h"
#include "App/Launch/LaunchSocket.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <optional>

// What a launch asks of the application: URLs of our scheme, files to open and Dock menu entries
// (the desktop file's actions). An empty request is a plain reopen.
struct LaunchRequest {
    QList<QUrl> urls;
    QStringList files; // absolute paths
    QList<DockMenuAction> dockActions;
    // Files refused because their names are not UTF-8 (other bytes as \xNN): the running instance
    // tells the user, who launched them from a file manager and sees no standard error.
    QStringList unopenedNames;

    static constexpr qsizetype maxEncodedSize = LaunchSocket::maxMessageSize;

    bool isReopen() const {
        return urls.isEmpty() && files.isEmpty() && dockActions.isEmpty() && unopenedNames.isEmpty();
    }

    static inline const QString dockActionOption =
        QString::fromLatin1(dockActionArgumentPrefix.data(), qsizetype(dockActionArgumentPrefix.size()));

    // An argument that `parseArguments` left out, and why.
    struct IgnoredArgument {
        enum class Reason {
            unknownDockAction,
            otherScheme,
            malformedUrl,
            undecodableName,
            malformedSessionId
        } reason;
        // The Dock menu entry's name, the URL's scheme, the URL that does not parse, a file name
        // that is not UTF-8 (its other bytes as \xNN), or a session id of no form a session manager
        // writes (shortened).
        QString value;
        bool operator==(const IgnoredArgument&) const = default;
    };
    struct ParsedArguments;

    // Command-line arguments after the program name; relative paths are taken from `workingDirectory`.
    // A URL of another scheme or one of ours that does not parse, and an unknown Dock menu entry, are
    // left out and listed, so one bad argument does not spoil the rest of the request. Other options
    // are skipped up to a "--" ("-session" with its id); after it every argument is a file or a URL. Logs
    // nothing, so the forwarding launcher can run it before any log is open.
    static ParsedArguments parseArguments(const QStringList& arguments, const QString& workingDirectory);
    // The same of the process's own arguments as bytes. A file name that is not UTF-8 cannot be
    // held as a path here (it would come back as another name, maybe another file's): it is left
    // out and listed, and nothing is opened in its place.
    static ParsedArguments parseProcessArguments(const QList<QByteArray>& arguments,
                                                 const QString& workingDirectory);

    QByteArray encode() const;
    // Rejects anything that is not a well-formed request of our own: other schemes, relative
    // paths, oversized or malformed messages.
    static std::optional<LaunchRequest> decode(const QByteArray& data);

    bool operator==(const LaunchRequest&) const = default;

    // An XSMP client id as session managers write it (letters, digits, "_", "-", "." and at most
    // 128 of them), with the "_KEY" that older restart commands added.
    static bool isSessionId(const QString& id);
};

struct LaunchRequest::ParsedArguments {
    LaunchRequest request;
    QList<IgnoredArgument> ignored;
    // "-session ID": a session manager restarts the application of a saved session. Only an id
    // of the form session managers write is kept; the application starts without one otherwise.
    std::optional<QString> sessionId;
};
