#include "VideoEditorDraftStore.h"

#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/SetAsideReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const auto draftCategory = DiagnosticLogCategory::editor;

} // namespace

VideoEditorDraftStore::VideoEditorDraftStore(QString rootDirectory) : m_root(std::move(rootDirectory)) {}

QString VideoEditorDraftStore::defaultRootDirectory() {
    return AppPaths::applicationSupport() + QStringLiteral("/Drafts/Video");
}

QString VideoEditorDraftStore::setAsideDirectory() const {
    return QDir::cleanPath(m_root + QStringLiteral("/../Set aside"));
}

QString VideoEditorDraftStore::fileFor(const QString& sourcePath) const {
    return m_root + u'/' + QString::fromLatin1(Crypto::sha256(QDir::cleanPath(sourcePath).toUtf8()).toHex()) +
           QStringLiteral(".json");
}

bool VideoEditorDraftStore::keep(const VideoEditorDraft& draft) {
    const LogContext context{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()}};
    if (!QDir().mkpath(m_root)) {
        logWarning(draftCategory, QStringLiteral("Video draft could not be kept"), context);
        return false;
    }
    if (auto written = FileOperations::writeAtomically(
            fileFor(draft.sourcePath), QJsonDocument(draft.toJson()).toJson(QJsonDocument::Compact));
        !written) {
        logWarning(draftCategory, QStringLiteral("Video draft could not be kept"),
                   LogContext{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()},
                              {QStringLiteral("reason"), written.error().message}});
        return false;
    }
    logInfo(draftCategory, QStringLiteral("Video draft kept"), context);
    return true;
}

void VideoEditorDraftStore::remove(const QString& sourcePath) {
    QFile::remove(fileFor(sourcePath));
}

QString VideoEditorDraftStore::setAside(const QString& sourcePath) {
    return setAsideAndLog(fileFor(sourcePath), setAsideDirectory(), QStringLiteral("Video"),
                          SetAside::Outcome::Reason::documentChanged, QFileInfo(sourcePath).fileName(),
                          draftCategory, QStringLiteral("Video draft"))
        .movedTo;
}

VideoEditorDraftStore::Found VideoEditorDraftStore::collect() {
    Found found;
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A write the end of the process cut short leaves a dot-named file, never a draft.
        if (entry.fileName().startsWith(u'.'))
            continue;
        auto reason = SetAside::Outcome::Reason::damaged;
        QString movieFileName;
        QFile file(entry.filePath());
        QJsonParseError error{};
        const QJsonDocument doc = entry.isFile() && !entry.isSymLink() && file.open(QIODevice::ReadOnly)
                                      ? QJsonDocument::fromJson(file.read(1 << 20), &error)
                                      : QJsonDocument();
        file.close();
        const auto draft = doc.isObject() ? VideoEditorDraft::fromJson(doc.object())
                                          : std::expected<VideoEditorDraft, QString>(std::unexpect);
        if (draft && fileFor(draft->sourcePath) == entry.filePath()) {
            movieFileName = QFileInfo(draft->sourcePath).fileName();
            if (draft->matchesFile()) {
                found.drafts.append(*draft);
                continue;
            }
            reason = QFileInfo::exists(draft->sourcePath) ? SetAside::Outcome::Reason::documentChanged
                                                          : SetAside::Outcome::Reason::documentGone;
        }
        found.setAside.append(setAsideAndLog(entry.filePath(), setAsideDirectory(), QStringLiteral("Video"),
                                             reason, movieFileName, draftCategory,
                                             QStringLiteral("Video draft")));
    }
    return found;
}
