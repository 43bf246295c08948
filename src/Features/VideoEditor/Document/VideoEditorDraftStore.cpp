/*
 * Keeps drafts on disk, one file per movie, and finds them again later. `keep`, `remove` and
 * `setAside` reach a draft through `fileFor`, which derives the file name from the movie's path,
 * and `collect` checks that each file it reads bears the name its own content leads to. `collect`
 * returns the drafts whose movie is unchanged and moves the others out of the folder with a
 * reason. `m_kept` remembers the bytes last written for each file, so that repeated keeping of an
 * unchanged draft costs no write.
 */
#include "VideoEditorDraftStore.h"

#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/PrivateFolder.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/SetAsideReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

const auto draftCategory = DiagnosticLogCategory::editor;
// Thousands of segments; a larger file is no draft of ours.
constexpr qint64 maxDraftBytes = qint64(16) << 20;

} // namespace

VideoEditorDraftStore::VideoEditorDraftStore(QString rootDirectory) : m_root(std::move(rootDirectory)) {}

QString VideoEditorDraftStore::defaultRootDirectory() {
    return AppPaths::applicationSupport() + QStringLiteral("/Drafts/Video");
}

// Beside the root, not in it, so `collect` does not come across what was set aside before. For a
// root ending in "/Drafts/Video" this is "/Drafts/Set aside".
QString VideoEditorDraftStore::setAsideDirectory() const {
    return QDir::cleanPath(m_root + QStringLiteral("/../Set aside"));
}

// The path is cleaned before hashing, so "/a/./b.mp4" and "/a/b.mp4" share one draft. The hash
// gives a name of fixed length without slashes, whatever the movie is called. Changing this makes
// `collect` set existing drafts aside as damaged.
QString VideoEditorDraftStore::fileFor(const QString& sourcePath) const {
    return m_root + u'/' + QString::fromLatin1(Crypto::sha256(QDir::cleanPath(sourcePath).toUtf8()).toHex()) +
           QStringLiteral(".json");
}

bool VideoEditorDraftStore::keep(const VideoEditorDraft& draft) {
    const LogContext context{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()}};
    // This user's alone, never through a link to somewhere else.
    if (auto made = PrivateFolder::make(m_root); !made) {
        logWarning(draftCategory, QStringLiteral("Video draft could not be kept"),
                   LogContext{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()},
                              {QStringLiteral("reason"), made.error()}});
        return false;
    }
    const QString file = fileFor(draft.sourcePath);
    const QByteArray bytes = QJsonDocument(draft.toJson()).toJson(QJsonDocument::Compact);
    // The file's existence is checked as well, since a draft deleted from outside must be written
    // again even when its content is the same.
    if (m_kept.value(file) == bytes && QFileInfo::exists(file))
        return true;
    // Forgotten before the write, so after a failed one the next call tries again instead of
    // trusting an old record.
    m_kept.remove(file);
    auto written = FileOperations::writeAtomically(file, bytes);
    if (!written) {
        logWarning(draftCategory, QStringLiteral("Video draft could not be kept"),
                   LogContext{{QStringLiteral("fileName"), QFileInfo(draft.sourcePath).fileName()},
                              {QStringLiteral("reason"), written.error().message}});
        return false;
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_kept.insert(file, bytes);
    logInfo(draftCategory, QStringLiteral("Video draft kept"), context);
    return true;
}

void VideoEditorDraftStore::remove(const QString& sourcePath) {
    // Forgotten even when the folder is refused and the file stays, so a later `keep` does not
    // skip its write.
    m_kept.remove(fileFor(sourcePath));
    if (!PrivateFolder::refusal(m_root))
        QFile::remove(fileFor(sourcePath));
}

SetAside::Outcome VideoEditorDraftStore::setAside(const QString& sourcePath) {
    // The draft matched the movie when it was collected: what is left to say is whether it is still there.
    const auto reason = QFileInfo::exists(sourcePath) ? SetAside::Outcome::Reason::documentUnopenable
                                                      : SetAside::Outcome::Reason::documentGone;
    return setAsideAndLog(fileFor(sourcePath), setAsideDirectory(), QStringLiteral("Video"), reason,
                          QFileInfo(sourcePath).fileName(), draftCategory, QStringLiteral("Video draft"));
}

VideoEditorDraftStore::Found VideoEditorDraftStore::collect() {
    Found found;
    // A link in the root's place points at someone else's folder: none of it is a draft of ours.
    if (const auto refused = PrivateFolder::refusal(m_root)) {
        logWarning(draftCategory, QStringLiteral("Video drafts folder refused"),
                   LogContext{{QStringLiteral("reason"), *refused}});
        return found;
    }
    // Hidden and system entries are asked for so that leftovers with a dot name, FIFOs and broken
    // links are listed too and do not stay behind unnoticed.
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A write the end of the process cut short leaves a dot-named file, never a draft.
        if (entry.fileName().startsWith(u'.')) {
            QFile::remove(entry.filePath());
            continue;
        }
        // Stands for whatever fails before the movie is looked at: a file that is unreadable, too
        // large, not a JSON object, refused by `fromJson` or wrongly named.
        auto reason = SetAside::Outcome::Reason::damaged;
        QString movieFileName;
        // A regular file only: a FIFO in a draft's place must not stop the start.
        const auto bytes = FileOperations::readRegularFile(entry.filePath(), maxDraftBytes);
        QJsonParseError error{};
        const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
        const auto draft = doc.isObject() ? VideoEditorDraft::fromJson(doc.object())
                                          : std::expected<VideoEditorDraft, QString>(std::unexpect);
        // A draft under another name, such as a copy made by hand, is not taken: `keep` and
        // `remove` would work on the file named by the hash and never touch this one.
        if (draft && fileFor(draft->sourcePath) == entry.filePath()) {
            movieFileName = QFileInfo(draft->sourcePath).fileName();
            if (draft->matchesFile()) {
                found.drafts.append(*draft);
                continue;
            }
            // The movie's facts no longer match here, so a path that still exists means that it
            // was changed or replaced.
            reason = QFileInfo::exists(draft->sourcePath) ? SetAside::Outcome::Reason::documentChanged
                                                          : SetAside::Outcome::Reason::documentGone;
        }
        found.setAside.append(setAsideAndLog(entry.filePath(), setAsideDirectory(), QStringLiteral("Video"),
                                             reason, movieFileName, draftCategory,
                                             QStringLiteral("Video draft")));
    }
    return found;
}
