#pragma once

#include "Platform/Foundation/SetAside.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Annotation/AnnotationSessionStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The edits of annotation editors that the end of a session left unsaved (a signal, a logout),
// each kept as an editable session of its image file until the next start gives it back. The
// drafts are sessions in the sidecar format, in a root of their own: the image file itself is
// never written. A draft that cannot be given back (its file gone or changed since, or the draft
// itself damaged) is moved aside whole, so that nothing of it is lost.
class AnnotationDraftStore {
public:
    // A root (or its parent) that is a symbolic link is refused: nothing is read, moved or written there.
    explicit AnnotationDraftStore(QString rootDirectory);

    // "<application support>/Drafts/Annotation".
    static QString defaultRootDirectory();
    // Where drafts that could not be given back go: "<root>/../Set aside".
    QString setAsideDirectory() const;

    // Written atomically; false when the image file is gone or the write failed (logged). The
    // session this store last kept for the file, still on disk and unchanged, is not written again.
    bool keep(const AnnotationSessionData& session, const QUrl& imageURL);
    void remove(const QUrl& imageURL);

    struct Draft {
        QUrl imageURL;
        AnnotationSessionData session;
    };
    struct Found {
        QList<Draft> drafts;
        QList<SetAside::Outcome> setAside;
    };
    // Every draft that can be given back; the others are moved aside and listed.
    Found collect();
    // Moves the draft of `imageURL` aside (an editor refused to open it): where it went and why.
    SetAside::Outcome setAside(const QUrl& imageURL);

    // What a keep writes, but the times: the same again needs no write.
    struct Written {
        QByteArray manifest;
        QByteArray original;
        std::optional<QByteArray> cutout;
        QHash<QUuid, QByteArray> assets;
        bool operator==(const Written&) const = default;
    };

private:
    QString m_root;
    AnnotationSessionStore m_sessions;
    QHash<QString, Written> m_kept; // by the image's path hash
};
