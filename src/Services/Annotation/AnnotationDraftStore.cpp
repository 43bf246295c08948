/*
 * Keeps unsaved annotation edits on disk as sessions in a folder of their own and hands them back
 * later. Keeping a draft first makes sure of the private root folder, then skips the write if the
 * content equals what was last written for that image. Collecting reads the folder again, returns
 * the drafts that still fit their image file and moves the others aside with a reason. Drafts are
 * found by a hash of the image path, which is both the folder name and the key of the in-memory
 * record.
 */
#include "Services/Annotation/AnnotationDraftStore.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/PrivateFolder.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/SetAsideReport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const auto draftCategory = DiagnosticLogCategory::annotate;

// Builds the comparison record for a session. It includes the image file's signature, so a changed
// image makes the record differ even when the edits are the same. Empty when the signature cannot
// be read or the manifest cannot be made.
std::optional<AnnotationDraftStore::Written> writtenOf(const AnnotationSessionData& session,
                                                       const QUrl& imageURL) {
    const auto signature = AnnotationSessionStore::readFileSignature(imageURL);
    if (!signature)
        return std::nullopt;
    // One fixed time stands in for both timestamps; with real times two records of the same
    // session would never compare equal.
    const QDateTime anyTime = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const auto manifest = PersistedAnnotationSession::from(
                              session, AnnotationSessionStore::normalizedPath(imageURL),
                              AnnotationSessionStore::pathHash(imageURL), *signature, anyTime, anyTime)
                              .toJson();
    if (!manifest)
        return std::nullopt;
    return AnnotationDraftStore::Written{QJsonDocument(*manifest).toJson(QJsonDocument::Compact),
                                         session.originalImageData, session.cutoutImageData,
                                         session.embeddedImageAssetsData};
}

} // namespace

// The session store is built from m_root, which works because m_root is declared before it and so
// is initialised first.
AnnotationDraftStore::AnnotationDraftStore(QString rootDirectory)
    : m_root(std::move(rootDirectory)), m_sessions(m_root, {}) {}

QString AnnotationDraftStore::defaultRootDirectory() {
    return AppPaths::applicationSupport() + QStringLiteral("/Drafts/Annotation");
}

QString AnnotationDraftStore::setAsideDirectory() const {
    // cleanPath resolves the ".." in the text alone: a root of "/a/Drafts/Annotation" gives
    // "/a/Drafts/Set aside", next to the root, so collect does not list what was moved there.
    return QDir::cleanPath(m_root + QStringLiteral("/../Set aside"));
}

bool AnnotationDraftStore::keep(const AnnotationSessionData& session, const QUrl& imageURL) {
    const LogContext context{{QStringLiteral("fileName"), QFileInfo(imageURL.toLocalFile()).fileName()},
                             {QStringLiteral("annotations"), QString::number(session.annotations.size())}};
    // The drafts hold pictures the person has not saved: in a folder of this user alone, never
    // through a link to somewhere else.
    if (auto made = PrivateFolder::make(m_root); !made) {
        LogContext refused = context;
        refused.insert(QStringLiteral("reason"), made.error());
        logWarning(draftCategory, QStringLiteral("Annotation draft could not be kept"), refused);
        return false;
    }
    const QString hash = AnnotationSessionStore::pathHash(imageURL);
    const auto written = writtenOf(session, imageURL);
    // An image without a record gives an empty Written, whose manifest never equals real JSON, so
    // it falls through to a write. The manifest check covers a draft that has left the disk since,
    // for example through setAside, which does not touch m_kept.
    if (written && m_kept.value(hash) == *written &&
        QFileInfo::exists(m_sessions.sessionDirectory(hash) + QStringLiteral("/manifest.json")))
        return true;
    // Forgotten before the write: if persist fails, the state on disk is no longer known, and the
    // next keep must try again and not skip.
    m_kept.remove(hash);
    const bool kept = m_sessions.persist(session, imageURL);
    if (kept && written)
        m_kept.insert(hash, *written);
    if (kept)
        logInfo(draftCategory, QStringLiteral("Annotation draft kept"), context);
    else
        logWarning(draftCategory, QStringLiteral("Annotation draft could not be kept"), context);
    return kept;
}

// The record goes even when the root is refused and nothing is deleted, so a later keep of the
// same edits writes them again.
void AnnotationDraftStore::remove(const QUrl& imageURL) {
    m_kept.remove(AnnotationSessionStore::pathHash(imageURL));
    if (!PrivateFolder::refusal(m_root))
        m_sessions.deleteSession(imageURL);
}

SetAside::Outcome AnnotationDraftStore::setAside(const QUrl& imageURL) {
    // The draft matched the file when it was collected: what is left to say is whether it is still there.
    const auto reason = QFileInfo::exists(imageURL.toLocalFile())
                            ? SetAside::Outcome::Reason::documentUnopenable
                            : SetAside::Outcome::Reason::documentGone;
    return setAsideAndLog(m_sessions.sessionDirectory(AnnotationSessionStore::pathHash(imageURL)),
                          setAsideDirectory(), QStringLiteral("Annotation"), reason,
                          QFileInfo(imageURL.toLocalFile()).fileName(), draftCategory,
                          QStringLiteral("Annotation draft"));
}

AnnotationDraftStore::Found AnnotationDraftStore::collect() {
    Found found;
    // A link in the root's place points at someone else's folder: none of it is a draft of ours.
    if (const auto refused = PrivateFolder::refusal(m_root)) {
        logWarning(draftCategory, QStringLiteral("Annotation drafts folder refused"),
                   LogContext{{QStringLiteral("reason"), *refused}});
        return found;
    }
    // A dot-named folder is a write the end of the process cut short: never a draft.
    m_sessions.sweepStaging();
    // Hidden and system entries are asked for as well, so stray files and broken links are also
    // seen and moved aside. The list is complete before the loop starts, so moving entries does
    // not disturb it.
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(u'.'))
            continue;
        // Damaged is the reason unless a readable manifest in the right folder shows that the
        // image is missing or has changed.
        auto reason = SetAside::Outcome::Reason::damaged;
        QString imageFileName;
        const auto manifest =
            entry.isDir() && !entry.isSymLink()
                ? m_sessions.readManifest(entry.filePath() + QStringLiteral("/manifest.json"))
                : std::nullopt;
        if (manifest) {
            const QUrl url = QUrl::fromLocalFile(manifest->sourceFilePath);
            imageFileName = QFileInfo(manifest->sourceFilePath).fileName();
            // The folder name must be the hash of the path the manifest names. Sessions are loaded
            // by image URL and not by folder, so a copied or renamed folder could otherwise stand
            // for another folder's draft.
            const bool inItsPlace = entry.fileName() == AnnotationSessionStore::pathHash(url) &&
                                    QFileInfo(url.toLocalFile()).isAbsolute();
            if (const auto session = inItsPlace ? m_sessions.load(url) : std::nullopt) {
                found.drafts.append({url, *session});
                continue;
            }
            // Reached only when the session did not load; the signature is read again just to
            // choose the reason.
            const auto signature = AnnotationSessionStore::readFileSignature(url);
            if (inItsPlace && !signature)
                reason = SetAside::Outcome::Reason::documentGone;
            else if (inItsPlace && !(*signature == manifest->sourceSignature))
                reason = SetAside::Outcome::Reason::documentChanged;
        }
        found.setAside.append(setAsideAndLog(entry.filePath(), setAsideDirectory(),
                                             QStringLiteral("Annotation"), reason, imageFileName,
                                             draftCategory, QStringLiteral("Annotation draft")));
    }
    return found;
}
