#pragma once

#include "DockMenuAction.h"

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

    static constexpr qsizetype maxEncodedSize = 64 * 1024;

    bool isReopen() const { return urls.isEmpty() && files.isEmpty() && dockActions.isEmpty(); }

    static inline const QString dockActionOption = QStringLiteral("--dock-action=");

    // Command-line arguments after the program name; relative paths are taken from `workingDirectory`.
    // A URL of another scheme, and an unknown Dock menu entry, are dropped with a log line.
    static LaunchRequest fromArguments(const QStringList& arguments, const QString& workingDirectory);

    QByteArray encode() const;
    // Rejects anything that is not a well-formed request of our own: other schemes, relative
    // paths, oversized or malformed messages.
    static std::optional<LaunchRequest> decode(const QByteArray& data);

    bool operator==(const LaunchRequest&) const = default;
};
