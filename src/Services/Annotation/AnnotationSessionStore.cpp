/*
 * Keeps one editing session per image on disk, in a folder named by the SHA-256 of the image's
 * normalized path, with a manifest and the picture files inside. A save reads the image's
 * signature, builds the manifest, fills a hidden staging folder under the root and only then puts
 * that folder in place, so a half-written save does not appear under the final name. Loading
 * accepts a session only while path, hash and signature still match the image; moving a session
 * rewrites those three. Cleanup drops sessions whose image is gone or changed. The staging paths
 * in use are shared by the whole process under a mutex.
 */
#include "Services/Annotation/AnnotationSessionStore.h"

#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistorySettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace {

const auto sessionCategory = DiagnosticLogCategory::annotate;
const QString manifestName = QStringLiteral("manifest.json");
const QString originalName = QStringLiteral("original.bin");
const QString cutoutName = QStringLiteral("cutout.png");
const QString assetsName = QStringLiteral("assets");
// Far beyond any manifest this store writes (its pictures are files of their own).
constexpr qint64 maxManifestBytes = qint64(64) << 20;
// The editor decodes at most 1 GB of pixels, and no picture within that is stored in a much larger
// file: a session's picture past this is damage, refused before it is read, never a start held up
// by reading it.
constexpr qint64 maxImageBytes = qint64(1152) << 20;

// Staging folders of saves running in this process; the sweep leaves those alone.
QMutex stagingMutex;
// Holds paths as plain text, so a lookup matches only the same spelling of a path.
QSet<QString> activeStaging;

// Lists a staging path as in use for as long as the object lives. The destructor runs on every way
// out of the writer, so an early return cannot leave a path listed and keep its folder from later
// sweeps.
struct StagingGuard {
    QString path;
    explicit StagingGuard(QString p) : path(std::move(p)) {
        QMutexLocker lock(&stagingMutex);
        activeStaging.insert(path);
    }
    ~StagingGuard() {
        QMutexLocker lock(&stagingMutex);
        activeStaging.remove(path);
    }
};

// The lock is needed because saves started by persistOffMain add and remove paths on pool threads.
bool isActiveStaging(const QString& path) {
    QMutexLocker lock(&stagingMutex);
    return activeStaging.contains(path);
}

// QUuid::fromString gives a null id for text it cannot parse, so a malformed key and a null id
// both come back as nothing.
std::optional<QUuid> uuidKey(const QString& key) {
    const QUuid id = QUuid::fromString(key);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Asset names in a manifest are compared with this form plus ".bin", ignoring case.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The only names a manifest may give: a file name the format itself writes, never a path.
bool isAllowedAssetFileName(const QString& key, const QString& name) {
    const auto id = uuidKey(key);
    // The name must be built from its own key, so one entry cannot point at another entry's file.
    // The key is parsed and written out again first, so a key in braces or in lower case is still
    // matched against the plain form.
    return id && name.compare(uuidText(*id) + QStringLiteral(".bin"), Qt::CaseInsensitive) == 0 &&
           !name.contains(u'/') && !name.contains(u'\\');
}

// The original and the cutout have fixed names, which lets load open them by the constants instead
// of by the manifest's text.
bool hasOnlyAllowedNames(const PersistedAnnotationSession& m) {
    if (m.originalFileName != originalName)
        return false;
    if (m.cutoutFileName && *m.cutoutFileName != cutoutName)
        return false;
    // An entry whose key is not a UUID does not count against the manifest, because load skips
    // such entries and never opens their files.
    for (auto it = m.embeddedAssetFileNames.constBegin(); it != m.embeddedAssetFileNames.constEnd(); ++it)
        if (uuidKey(it.key()) && !isAllowedAssetFileName(it.key(), it.value()))
            return false;
    return true;
}

// Takes a file, a link or a whole folder. QFileInfo::isDir follows links, so the link test is
// needed too; without it, a link to a folder would be handled as the folder it points to.
bool removeEntry(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    // removeRecursively removes links it meets, never what they point to.
    return QDir(path).removeRecursively();
}

// isDir is also true for a link to a folder, so links are ruled out separately. Load, move and
// cleanup read manifests only in folders that pass this test.
bool isRealDirectory(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Regular files only: a FIFO or device planted in a session folder must not stop the main thread.
std::optional<QByteArray> readFile(const QString& path, QString* error) {
    auto bytes = FileOperations::readRegularFile(path, maxImageBytes);
    // The message starts with the bare file name, as in "cutout.png: ...", and load passes it to
    // the log.
    if (!bytes) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), bytes.error().message);
        return std::nullopt;
    }
    return *bytes;
}

// mkpath also creates missing parents and succeeds when the folder is already there, so every save
// can call this.
std::expected<void, FileOperationError> ensureDirectory(const QString& path) {
    if (QDir().mkpath(path))
        return {};
    return std::unexpected(
        FileOperationError{FileOperationError::Code::Other, QStringLiteral("could not create %1").arg(path)});
}

// A session holds copies of pictures the person has not saved: readable by this user alone.
std::expected<void, FileOperationError> makePrivateDirectory(const QString& path) {
    // Unlike mkpath, mkdir fails when the name is taken, so success means the folder is new and
    // empty. The mode is given at creation, which leaves no moment when other users could open it.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return {};
    return std::unexpected(FileOperations::errorFromErrno(errno));
}

// The permissions are narrowed after the write. Until then the private staging folder around the
// file keeps other users out.
std::expected<void, FileOperationError> writePrivately(const QString& path, const QByteArray& data) {
    auto written = FileOperations::writeAtomically(path, data);
    if (written)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return written;
}

// The manifest's "schemaVersion" without decoding the rest; 0 when there is none.
qint64 manifestSchemaVersion(const QString& manifestPath) {
    // An unreadable file, broken JSON and a version that is not a number all end as 0, so cleanup
    // does not mistake them for a newer version's session and goes on to its ordinary checks.
    const auto bytes = FileOperations::readRegularFile(manifestPath, maxManifestBytes);
    if (!bytes)
        return 0;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    const QJsonValue version = doc.object().value(QStringLiteral("schemaVersion"));
    return version.isDouble() ? qint64(version.toDouble()) : 0;
}

} // namespace

AnnotationSessionStore::AnnotationSessionStore(QString rootDirectory, Dependencies dependencies)
    : m_root(std::move(rootDirectory)), m_deps(std::move(dependencies)) {}

// The static is built on first use, and C++ makes that initialization thread-safe. The two
// callbacks ask at the time of each call, so a changed history setting counts from the next
// shouldPersist on.
AnnotationSessionStore& AnnotationSessionStore::shared() {
    static AnnotationSessionStore store(
        defaultRootDirectory(),
        {[] { return zurivedizoduvuHistoryEnabled(UserDefaults::standard()); },
         [](const QString& path) { return CaptureHistoryStore::shared().hasRecord(path); }});
    return store;
}

QString AnnotationSessionStore::defaultRootDirectory() {
    return AppPaths::applicationSupport() + QStringLiteral("/AnnotationSessions");
}

// Gives the text that identifies an image: it is hashed for the folder name and stored in the
// manifest. /a/b/../c.png and /a/c.png become the same text and share one session, while a link
// and its target stay two different images.
QString AnnotationSessionStore::normalizedPath(const QString& path) {
    // Current- and parent-directory components resolved, without touching the file system.
    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : QDir::current().absoluteFilePath(path));
}

QString AnnotationSessionStore::normalizedPath(const QUrl& url) {
    return normalizedPath(url.toLocalFile());
}

// The result is 64 hexadecimal digits, valid as a folder name whatever characters the path
// contains. A hash cannot be turned back into its path, which is why cleanup finds the image
// through the path stored in the manifest.
QString AnnotationSessionStore::pathHash(const QUrl& url) {
    return QString::fromLatin1(Crypto::sha256(normalizedPath(url).toUtf8()).toHex());
}

QString AnnotationSessionStore::sessionDirectory(const QString& hash) const {
    return m_root + u'/' + hash;
}

// With history on, or with no callback to ask, every image qualifies. With history off, only an
// image that already has a record does, and a missing record callback counts as no record. The
// persist methods do not consult this themselves.
bool AnnotationSessionStore::shouldPersist(const QUrl& imageURL) const {
    if (!m_deps.historyEnabled || m_deps.historyEnabled())
        return true;
    return m_deps.historyHasRecord && m_deps.historyHasRecord(imageURL.toLocalFile());
}

// Describes the image's state by size, modification time and extension, without reading its
// contents. A signature that no longer equals the stored one makes load refuse the session and
// cleanup remove it.
std::optional<PersistedFileSignature> AnnotationSessionStore::readFileSignature(const QUrl& url) {
    // The normalized path: "x/.." must not depend on whether a folder x exists.
    const QFileInfo info(normalizedPath(url));
    if (!info.exists())
        return std::nullopt;
    PersistedFileSignature s;
    s.fileSize = info.size();
    const QDateTime modified = info.lastModified();
    s.modifiedAtMilliseconds =
        modified.isValid() ? qint64(std::round(double(modified.toMSecsSinceEpoch()))) : 0;
    // suffix() is the part after the last dot, so "a.tar.GZ" gives "gz".
    s.pathExtension = info.suffix().toLower();
    return s;
}

// A missing, oversized, malformed or undecodable manifest gives nothing, and the caller cannot
// tell these apart. To load that means no session; to cleanup it means an entry to remove.
std::optional<PersistedAnnotationSession>
AnnotationSessionStore::readManifest(const QString& manifestPath) const {
    const auto bytes = FileOperations::readRegularFile(manifestPath, maxManifestBytes);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    auto decoded = PersistedAnnotationSession::fromJson(doc.object());
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<PersistedAnnotationSession>
AnnotationSessionStore::buildManifest(const AnnotationSessionData& session, const QUrl& url,
                                      const PersistedFileSignature& signature) const {
    if (session.originalImageData.isEmpty()) {
        // A sidecar without its original could never be edited again.
        logWarning(sessionCategory, QStringLiteral("Annotation sidecar not written: no original image"),
                   LogContext{{QStringLiteral("fileName"), QFileInfo(url.toLocalFile()).fileName()}});
        return std::nullopt;
    }
    const QString path = normalizedPath(url);
    const QString hash = pathHash(url);
    // Saving again keeps the creation time of the earlier manifest. Without a readable one, both
    // times are the present moment.
    const auto previous = readManifest(sessionDirectory(hash) + u'/' + manifestName);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return PersistedAnnotationSession::from(session, path, hash, signature,
                                            previous ? previous->createdAt : now, now);
}

// Does all its work on the calling thread. False means that the image is missing, the session has
// no original, or the write failed.
bool AnnotationSessionStore::persist(const AnnotationSessionData& session, const QUrl& imageURL) {
    const auto signature = readFileSignature(imageURL);
    if (!signature)
        return false;
    const auto manifest = buildManifest(session, imageURL, *signature);
    return manifest && persistWrite(*manifest, session, imageURL);
}

// The signature and the manifest are made on the calling thread, so they describe the image as it
// was when the save was requested; only the writing goes to a pool thread. If the image changes in
// the meantime, its new signature no longer matches and load refuses the session.
QFuture<bool> AnnotationSessionStore::persistOffMain(const AnnotationSessionData& session,
                                                     const QUrl& imageURL) {
    const auto signature = readFileSignature(imageURL);
    if (!signature)
        return QtFuture::makeReadyFuture(false);
    const auto manifest = buildManifest(session, imageURL, *signature);
    if (!manifest)
        return QtFuture::makeReadyFuture(false);
    // The lambda has its own copies of the manifest and session, so the caller may go on editing.
    // It holds a bare pointer to the store, which must therefore outlive the future.
    return QtConcurrent::run(
        [this, m = *manifest, session, imageURL] { return persistWrite(m, session, imageURL); });
}

bool AnnotationSessionStore::persistWrite(const PersistedAnnotationSession& manifest,
                                          const AnnotationSessionData& session, const QUrl& url) {
    // writePackage returns a value only on failure; an empty result means the session is in place.
    const auto error = writePackage(manifest, session, sessionDirectory(manifest.sourceFilePathHash));
    if (error) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::error, sessionCategory,
            QStringLiteral("Annotation sidecar persist failed: %1").arg(error->message));
        return false;
    }
    logDebug(sessionCategory, QStringLiteral("Annotation sidecar persisted"),
             LogContext{{QStringLiteral("fileName"), QFileInfo(url.toLocalFile()).fileName()},
                        {QStringLiteral("annotations"), QString::number(session.annotations.size())}});
    return true;
}

// Builds the new session beside the old one and publishes it last, so a failure while the files
// are being written leaves the old session as it was. Staging sits under m_root, next to the final
// folder, because a rename or swap is a single step only within one file system.
std::optional<AnnotationSessionStore::WriteError>
AnnotationSessionStore::writePackage(const PersistedAnnotationSession& manifest,
                                     const AnnotationSessionData& session, const QString& sessionDir) {
    if (auto made = ensureDirectory(m_root); !made)
        return WriteError{made.error().message};
    // The leading dot marks the folder as staging for sweepStaging and cleanup. The fresh UUID
    // keeps two saves of the same image out of each other's folder.
    const QString staging = m_root + QStringLiteral("/.") + QFileInfo(sessionDir).fileName() + u'.' +
                            uuidText(QUuid::createUuid());
    // Registered before the folder exists. The other way round, a sweep on another thread could
    // delete the folder between its creation and its registration.
    const StagingGuard guard(staging);
    if (auto made = makePrivateDirectory(staging); !made)
        return WriteError{made.error().message};
    if (auto made = makePrivateDirectory(staging + u'/' + assetsName); !made) {
        removeEntry(staging);
        return WriteError{made.error().message};
    }
    // The optional callback is asked after each stage, and a false answer ends the save there.
    // Those returns bypass the removal in fail, so whatever is on disk stays, as after a crash,
    // and sweepStaging can collect it once the guard is gone.
    auto interrupted = [&](SaveStep step) { return saveInterruption && !saveInterruption(step); };
    auto fail = [&](const QString& message) {
        removeEntry(staging);
        return WriteError{message};
    };
    if (interrupted(SaveStep::stagingCreated))
        return WriteError{QStringLiteral("interrupted")};
    if (auto w = writePrivately(staging + u'/' + originalName, session.originalImageData); !w)
        return fail(w.error().message);
    if (interrupted(SaveStep::originalWritten))
        return WriteError{QStringLiteral("interrupted")};
    if (manifest.cutoutFileName && session.cutoutImageData)
        if (auto w = writePrivately(staging + u'/' + cutoutName, *session.cutoutImageData); !w)
            return fail(w.error().message);
    for (auto it = manifest.embeddedAssetFileNames.constBegin();
         it != manifest.embeddedAssetFileNames.constEnd(); ++it) {
        // Key and name are checked before the name becomes part of a path, by the same rule that
        // load applies before reading.
        const auto id = uuidKey(it.key());
        if (!id || !session.embeddedImageAssetsData.contains(*id) ||
            !isAllowedAssetFileName(it.key(), it.value()))
            continue;
        const QString path = staging + u'/' + assetsName + u'/' + it.value();
        if (auto w = writePrivately(path, session.embeddedImageAssetsData.value(*id)); !w)
            return fail(w.error().message);
    }
    if (interrupted(SaveStep::assetsWritten))
        return WriteError{QStringLiteral("interrupted")};
    // The manifest goes in after the pictures. Encoding it can fail too, and then the staging
    // folder is removed with the pictures in it.
    const auto json = manifest.toJson();
    if (!json)
        return fail(json.error().description());
    if (auto w = writePrivately(staging + u'/' + manifestName,
                                QJsonDocument(*json).toJson(QJsonDocument::Compact));
        !w)
        return fail(w.error().message);
    if (interrupted(SaveStep::manifestWritten))
        return WriteError{QStringLiteral("interrupted")};
    // Publish in one step: swap with the old folder when there is one, else move into place.
    if (QFileInfo::exists(sessionDir) || QFileInfo(sessionDir).isSymLink()) {
        // The condition also asks isSymLink because exists() follows links and reports a dangling
        // one as absent, although its name is taken.
        if (auto swapped = FileOperations::exchange(staging, sessionDir); !swapped)
            return fail(swapped.error().message);
        if (interrupted(SaveStep::swapped))
            return WriteError{QStringLiteral("interrupted")};
        // The old session now sits at the staging path.
        removeEntry(staging);
    } else if (auto moved = FileOperations::moveWithoutReplacing(staging, sessionDir); !moved) {
        return fail(moved.error().message);
    }
    return std::nullopt;
}

// All or nothing: a session comes back only if every check passes and every picture it needs can
// be read. Nothing on disk is changed, so a refused session stays until cleanup, a new save or a
// delete deals with it.
std::optional<AnnotationSessionData> AnnotationSessionStore::load(const QUrl& imageURL) const {
    const QString path = normalizedPath(imageURL);
    const QString hash = pathHash(imageURL);
    const QString dir = sessionDirectory(hash);
    // An image without a session is the ordinary case, so this returns without logging.
    if (!isRealDirectory(dir) || !QFileInfo::exists(dir + u'/' + manifestName))
        return std::nullopt;
    const auto manifest = readManifest(dir + u'/' + manifestName);
    // The folder was found by the hash of the path, yet hash and path are both compared again.
    // This refuses a manifest that was written for another image but sits in this folder.
    if (!manifest || manifest->schemaVersion != 1 || manifest->sourceFilePathHash != hash ||
        manifest->sourceFilePath != path)
        return std::nullopt;
    // Compares the image as it is now with its state at the save, so edits are not laid over a
    // picture that has changed since.
    const auto signature = readFileSignature(imageURL);
    if (!signature || !(*signature == manifest->sourceSignature))
        return std::nullopt;
    // Must come before the asset loop below, which joins names from the manifest to the folder
    // path.
    if (!hasOnlyAllowedNames(*manifest)) {
        logWarning(sessionCategory,
                   QStringLiteral("Annotation sidecar manifest names a file outside its folder"),
                   LogContext{{QStringLiteral("fileName"), QFileInfo(path).fileName()}});
        return std::nullopt;
    }
    QString error;
    const auto original = readFile(dir + u'/' + originalName, &error);
    std::optional<QByteArray> cutout;
    QHash<QUuid, QByteArray> assets;
    bool ok = original.has_value();
    if (ok && manifest->cutoutFileName) {
        cutout = readFile(dir + u'/' + cutoutName, &error);
        ok = cutout.has_value();
    }
    // Testing ok in the condition stops the loop at the first failure, so error still holds the
    // message of the file that failed.
    for (auto it = manifest->embeddedAssetFileNames.constBegin();
         ok && it != manifest->embeddedAssetFileNames.constEnd(); ++it) {
        const auto id = uuidKey(it.key());
        if (!id)
            continue;
        const auto bytes = readFile(dir + u'/' + assetsName + u'/' + it.value(), &error);
        ok = bytes.has_value();
        if (ok)
            assets.insert(*id, *bytes);
    }
    if (!ok) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::error, sessionCategory,
                                       QStringLiteral("Annotation sidecar load failed: %1").arg(error));
        return std::nullopt;
    }
    return manifest->sessionData(*original, cutout, assets);
}

// Hands a session over to the image's new path. The image must already be there, because its
// signature is read from that place. Without a session at the old path the result is false; if
// both paths lead to the same folder it is true and nothing is touched.
bool AnnotationSessionStore::moveSession(const QUrl& from, const QUrl& to) {
    const QString oldDir = sessionDirectory(pathHash(from));
    if (!isRealDirectory(oldDir))
        return false;
    const QString newHash = pathHash(to);
    const QString newDir = sessionDirectory(newHash);
    if (QDir::cleanPath(oldDir) == QDir::cleanPath(newDir))
        return true;
    const auto signature = readFileSignature(to);
    if (!signature)
        return false;
    auto manifest = readManifest(oldDir + u'/' + manifestName);
    if (!manifest)
        return false;
    // load compares path, hash and signature with the image, so all three must change together or
    // the moved session would be refused. The creation time stays as it was.
    manifest->sourceFilePath = normalizedPath(to);
    manifest->sourceFilePathHash = newHash;
    manifest->sourceSignature = *signature;
    manifest->updatedAt = QDateTime::currentDateTimeUtc();
    auto failed = [](const QString& message) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::error, sessionCategory,
                                       QStringLiteral("Annotation sidecar move failed: %1").arg(message));
        return false;
    };
    const auto json = manifest->toJson();
    if (!json)
        return failed(json.error().description());
    // The updated manifest goes in before the folder moves, so the folder never sits at the new
    // place with the old path's manifest; a failed move puts the old manifest back.
    const QString manifestPath = oldDir + u'/' + manifestName;
    // Read before the write below replaces the file, since the rollback needs the old contents.
    const QByteArray previousBytes =
        FileOperations::readRegularFile(manifestPath, maxManifestBytes).value_or(QByteArray());
    if (auto w = FileOperations::writeAtomically(manifestPath,
                                                 QJsonDocument(*json).toJson(QJsonDocument::Compact));
        !w)
        return failed(w.error().message);
    std::expected<void, FileOperationError> moved;
    if (QFileInfo::exists(newDir) || QFileInfo(newDir).isSymLink()) {
        // A session already stored for the target path is swapped into the old place and deleted
        // there, so the target name is not left empty in between.
        moved = FileOperations::exchange(oldDir, newDir);
        if (moved)
            removeEntry(oldDir);
    } else {
        moved = FileOperations::moveWithoutReplacing(oldDir, newDir);
    }
    if (!moved) {
        (void)FileOperations::writeAtomically(manifestPath, previousBytes);
        return failed(moved.error().message);
    }
    return true;
}

void AnnotationSessionStore::deleteSession(const QUrl& imageURL) {
    const QString dir = sessionDirectory(pathHash(imageURL));
    // Having nothing to delete is not an error. The link test keeps a dangling link from passing
    // as absent.
    if (!QFileInfo::exists(dir) && !QFileInfo(dir).isSymLink())
        return;
    if (!removeEntry(dir))
        DiagnosticLogger::shared().log(DiagnosticLogLevel::error, sessionCategory,
                                       QStringLiteral("Annotation sidecar delete failed: %1").arg(dir));
}

// Collects what interrupted saves left behind: dot-named entries under the root, except those that
// a running save has registered.
void AnnotationSessionStore::sweepStaging() {
    if (!isRealDirectory(m_root))
        return;
    // Hidden is needed because staging names begin with a dot. System adds entries such as
    // dangling links, which the listing would otherwise omit.
    const QFileInfoList entries =
        QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().startsWith(u'.') && !isActiveStaging(entry.filePath()))
            removeEntry(entry.filePath());
}

// Goes through everything directly under the root. Staging entries and sessions of a newer schema
// are left alone, entries without a readable manifest are removed, and the remaining sessions stay
// only while their image still matches.
void AnnotationSessionStore::cleanup(const QSet<QString>&) {
    const QDir root(m_root);
    if (!isRealDirectory(m_root))
        return;
    sweepStaging();
    const QFileInfoList entries =
        root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        // A staging folder is never a session (swept above, or still in use).
        if (entry.fileName().startsWith(u'.'))
            continue;
        // A newer version's session is not ours to judge.
        if (isRealDirectory(path) && manifestSchemaVersion(path + u'/' + manifestName) >
                                         PersistedAnnotationSession::currentSchemaVersion)
            continue;
        // The schema test has to stay ahead of this step: a newer manifest might not decode here,
        // and its session would then be removed as broken. A stray file or a link has no manifest
        // by this rule and is removed as well; for a link, that takes the link and not its target.
        const auto manifest = isRealDirectory(path) ? readManifest(path + u'/' + manifestName) : std::nullopt;
        if (!manifest) {
            removeEntry(path);
            continue;
        }
        // Every session whose image still exists unchanged stays, in the history or not: a file the
        // user opened in the editor keeps its edits.
        const QUrl source = QUrl::fromLocalFile(manifest->sourceFilePath);
        const auto signature = readFileSignature(source);
        // A session whose image was deleted has no signature to compare, and one whose image was
        // rewritten has a different one; both are removed.
        const bool keep = QFileInfo::exists(manifest->sourceFilePath) && signature &&
                          *signature == manifest->sourceSignature;
        if (!keep)
            removeEntry(path);
    }
}
