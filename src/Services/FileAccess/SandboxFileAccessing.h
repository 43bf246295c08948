#pragma once

#include <QUrl>

// One scoped access to a file or folder outside the application's own folders. Linux has no
// sandbox, so nothing is ever started and stop() has nothing to end; callers still pair them.
struct ScopedAccess {
    QUrl url;
    QUrl accessURL;
    bool didStartAccessing = false;

    void stop() const {}
};

// What the temporary-captures policy and the post-capture handler need of the export folder.
class SandboxFileAccessing {
public:
    virtual ~SandboxFileAccessing() = default;
    virtual QUrl resolvedExportDirectoryURL() = 0;
    virtual ScopedAccess beginAccessingURL(const QUrl& url) = 0;
};
