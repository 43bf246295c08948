#include "Services/Annotation/AnnotationDraftStore.h"

#include "Platform/Foundation/AppPaths.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/SetAsideReport.h"

#include <QDir>
#include <QFileInfo>

namespace {

const auto draftCategory = DiagnosticLogCategory::annotate;

} // namespace

AnnotationDraftStore::AnnotationDraftStore(QString rootDirectory)
    : m_root(std::move(rootDirectory)), m_sessions(m_root, {}) {}

QString AnnotationDraftStore::defaultRootDirectory() {
    return AppPaths::applicationSupport() + QStringLiteral("/Drafts/Annotation");
}

QString AnnotationDraftStore::setAsideDirectory() const {
    return QDir::cleanPath(m_root + QStringLiteral("/../Set aside"));
}

bool AnnotationDraftStore::keep(const AnnotationSessionData& session, const QUrl& imageURL) {
    const bool kept = m_sessions.persist(session, imageURL);
    const LogContext context{{QStringLiteral("fileName"), QFileInfo(imageURL.toLocalFile()).fileName()},
                             {QStringLiteral("annotations"), QString::number(session.annotations.size())}};
    if (kept)
        logInfo(draftCategory, QStringLiteral("Annotation draft kept"), context);
    else
        logWarning(draftCategory, QStringLiteral("Annotation draft could not be kept"), context);
    return kept;
}

void AnnotationDraftStore::remove(const QUrl& imageURL) {
    m_sessions.deleteSession(imageURL);
}

QString AnnotationDraftStore::setAside(const QUrl& imageURL) {
    return setAsideAndLog(m_sessions.sessionDirectory(AnnotationSessionStore::pathHash(imageURL)),
                          setAsideDirectory(), QStringLiteral("Annotation"),
                          SetAside::Outcome::Reason::documentChanged,
                          QFileInfo(imageURL.toLocalFile()).fileName(), draftCategory,
                          QStringLiteral("Annotation draft"))
        .movedTo;
}

AnnotationDraftStore::Found AnnotationDraftStore::collect() {
    Found found;
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A dot-named folder is a write the end of the process cut short: never a draft.
        if (entry.fileName().startsWith(u'.'))
            continue;
        auto reason = SetAside::Outcome::Reason::damaged;
        QString imageFileName;
        const auto manifest =
            entry.isDir() && !entry.isSymLink()
                ? m_sessions.readManifest(entry.filePath() + QStringLiteral("/manifest.json"))
                : std::nullopt;
        if (manifest) {
            const QUrl url = QUrl::fromLocalFile(manifest->sourceFilePath);
            imageFileName = QFileInfo(manifest->sourceFilePath).fileName();
            const bool inItsPlace = entry.fileName() == AnnotationSessionStore::pathHash(url) &&
                                    QFileInfo(url.toLocalFile()).isAbsolute();
            if (const auto session = inItsPlace ? m_sessions.load(url) : std::nullopt) {
                found.drafts.append({url, *session});
                continue;
            }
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
