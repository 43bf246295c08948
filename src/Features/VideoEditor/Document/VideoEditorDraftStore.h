#pragma once

#include "Features/VideoEditor/Document/VideoEditorDraft.h"
#include "Platform/Foundation/SetAside.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The drafts of video editors: one JSON file each, named by the movie path's hash, under their
// own root (0600 in 0700; a root that is a symbolic link is refused); written atomically. A draft
// that cannot be given back is moved aside whole.
class VideoEditorDraftStore {
public:
    explicit VideoEditorDraftStore(QString rootDirectory);
    // "<application support>/Drafts/Video".
    static QString defaultRootDirectory();
    QString setAsideDirectory() const;

    // The draft this store last kept for the movie, still on disk and unchanged, is not written again.
    bool keep(const VideoEditorDraft& draft);
    void remove(const QString& sourcePath);

    struct Found {
        QList<VideoEditorDraft> drafts;
        QList<SetAside::Outcome> setAside;
    };
    Found collect();
    // The draft of `sourcePath` goes aside (no editor took it): where it went and why.
    SetAside::Outcome setAside(const QString& sourcePath);

private:
    QString fileFor(const QString& sourcePath) const;

    QString m_root;
    QHash<QString, QByteArray> m_kept; // what was last written, by file
};
