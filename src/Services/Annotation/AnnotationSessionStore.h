#pragma once

#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Annotation/PersistedAnnotationSession.h"
#include "Services/Annotation/PersistedFileSignature.h"
#include "Services/History/AnnotationSessionCleaning.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Keeps the editable session of one image file in a sidecar folder under the sidecar root, named
// by the SHA-256 of the image's normalized path: "manifest.json", "original.bin", an optional
// "cutout.png" and "assets/<UUID>.bin". A sidecar is honoured only for the same path and while
// the file keeps the size, millisecond modification time and extension it had when saved.
//
// A save writes a dot-named staging folder and swaps it with the old session folder in one step,
// so the folder always holds the old or the new session. Only the file names above are ever read
// from a manifest, only regular files are read (a FIFO or device in their place is damage), and
// the files are this user's alone (0600 in 0700 folders); the sweep stays inside the root and
// never follows a symbolic link.
class AnnotationSessionStore : public AnnotationSessionCleaning {
public:
    // Where a save is; tests stop a save there as if the process had been killed.
    enum class SaveStep { stagingCreated, originalWritten, assetsWritten, manifestWritten, swapped };

    struct Dependencies {
        // Whether capture history is on, and whether it holds a record for a path.
        std::function<bool()> historyEnabled;
        std::function<bool(const QString&)> historyHasRecord;
    };

    AnnotationSessionStore(QString rootDirectory, Dependencies dependencies);
    static AnnotationSessionStore& shared();

    // "<application support>/AnnotationSessions".
    static QString defaultRootDirectory();
    static QString normalizedPath(const QUrl& url);
    static QString normalizedPath(const QString& path);
    static QString pathHash(const QUrl& url);
    QString sessionDirectory(const QString& pathHash) const;
    QString rootDirectory() const { return m_root; }

    bool shouldPersist(const QUrl& imageURL) const;
    bool persist(const AnnotationSessionData& session, const QUrl& imageURL);
    // The manifest is built on the calling thread, the files are written on a worker.
    QFuture<bool> persistOffMain(const AnnotationSessionData& session, const QUrl& imageURL);
    std::optional<AnnotationSessionData> load(const QUrl& imageURL) const;
    bool moveSession(const QUrl& from, const QUrl& to);
    void deleteSession(const QUrl& imageURL);
    // Removes sessions that cannot be read and those whose image is gone or changed. A session of
    // an unchanged image stays whether or not the history lists it (the user may have opened the
    // file), and so does one written by a newer schema.
    void cleanup(const QSet<QString>& keepingScreenshotFilePaths) override;
    // Removes what saves cut short left (dot-named staging folders); a save under way keeps its own.
    void sweepStaging();

    static std::optional<PersistedFileSignature> readFileSignature(const QUrl& url);
    std::optional<PersistedAnnotationSession> readManifest(const QString& manifestPath) const;

    // Test seam: returning false stops the save at that step without any clean-up.
    std::function<bool(SaveStep)> saveInterruption;

private:
    struct WriteError {
        QString message;
    };
    std::optional<PersistedAnnotationSession> buildManifest(const AnnotationSessionData& session,
                                                            const QUrl& url,
                                                            const PersistedFileSignature& signature) const;
    bool persistWrite(const PersistedAnnotationSession& manifest, const AnnotationSessionData& session,
                      const QUrl& url);
    std::optional<WriteError> writePackage(const PersistedAnnotationSession& manifest,
                                           const AnnotationSessionData& session, const QString& sessionDir);

    QString m_root;
    Dependencies m_deps;
};
