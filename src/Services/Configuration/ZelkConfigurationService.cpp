#include "ZelkConfigurationService.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/ProcessSandbox.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/UserFiles.h"
#include "ZelkConfigurationAutoImporter.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"
#include "ZelkConfigurationPaths.h"
#include "ZelkConfigurationStores.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

using Kind = ZelkConfigurationFileError::Kind;

ZelkConfigurationLocation ZelkConfigurationLocation::current() {
    return {ZelkConfigurationPaths::userHomeDirectory(), ZelkConfigurationPaths::configHomeDirectory()};
}

namespace {

QString pathOf(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// Writes go to the target of a linked config.toml, so the link stays.
QString writeTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

ZelkConfigurationFileError systemError(const QString& path, const QString& message) {
    return ZelkConfigurationFileError::fileSystem(path, message);
}

std::expected<void, ZelkConfigurationFileError> createFolderFor(const QString& path) {
    const QString folder = QFileInfo(writeTarget(path)).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return {};
    return std::unexpected(systemError(folder, QStringLiteral("the folder could not be created")));
}

// Reads the file as UTF-8 text; a missing file gives nothing.
std::expected<std::optional<QString>, ZelkConfigurationFileError> readText(const QString& path) {
    // A FIFO or a device is refused rather than waited on; a dangling link counts as missing.
    const auto read = UserFiles::read(path, ZelkConfigurationService::maximumFileSize);
    if (!read && read.error().code == UserFileError::Code::notFound)
        return std::optional<QString>();
    if (!read && read.error().code == UserFileError::Code::tooLarge)
        return std::unexpected(ZelkConfigurationFileError::of(Kind::tooLarge, path));
    if (!read)
        return std::unexpected(systemError(path, read.error().message));
    const QByteArray& bytes = *read;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::unexpected(ZelkConfigurationFileError::of(Kind::notText, path));
    return std::optional<QString>(std::move(text));
}

std::optional<QString> signatureOfFile(const QString& path) {
    const auto text = readText(path);
    if (!text || !*text)
        return std::nullopt;
    return ZelkConfigurationAutoImporter::contentSignature(**text);
}

// Replaces the file (or its link's target) atomically; false when `stillWanted` said no.
std::expected<bool, ZelkConfigurationFileError> writeText(const QString& path, const QString& text,
                                                          const std::function<bool()>& stillWanted = {}) {
    if (auto folder = createFolderFor(path); !folder)
        return std::unexpected(folder.error());
    // What the reader refuses is never written: the file would stop following the settings.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > ZelkConfigurationService::maximumFileSize)
        return std::unexpected(ZelkConfigurationFileError::of(Kind::tooLarge, path));
    const QString target = writeTarget(path);
    const auto written = FileOperations::writeAtomically(target, bytes, stillWanted);
    if (!written)
        return std::unexpected(systemError(path, written.error().message));
    return *written;
}

} // namespace

ZelkConfigurationService::ZelkConfigurationService(UserDefaults& defaults, ZelkConfigurationLocation location,
                                                   ZelkConfigurationStores* stores)
    : m_defaults(defaults), m_location(std::move(location)), m_stores(stores),
      m_queue(std::make_unique<SerialQueue>("com.zelk.screenshot.configuration.managed-file")) {}

ZelkConfigurationService::~ZelkConfigurationService() = default;

ZelkConfigurationService& ZelkConfigurationService::shared() {
    static ZelkConfigurationService* service =
        new ZelkConfigurationService(UserDefaults::standard(), ZelkConfigurationLocation::current());
    return *service;
}

ZelkConfigurationStores& ZelkConfigurationService::stores() const {
    return m_stores ? *m_stores : ZelkConfigurationStores::shared();
}

// Locations

QUrl ZelkConfigurationService::suggestedConfigDirectoryURL() const {
    return QUrl::fromLocalFile(
        QDir(m_location.configHomeDirectory).filePath(ZelkConfigurationPaths::directoryName));
}

QUrl ZelkConfigurationService::suggestedConfigURL() const {
    return configFileURL(suggestedConfigDirectoryURL());
}

QUrl ZelkConfigurationService::suggestedConfigRootDirectoryURL() const {
    return QUrl::fromLocalFile(m_location.homeDirectory);
}

QUrl ZelkConfigurationService::suggestedConfigParentDirectoryURL() const {
    return QUrl::fromLocalFile(QDir::cleanPath(m_location.configHomeDirectory));
}

QUrl ZelkConfigurationService::configFileURL(const QUrl& directory) {
    return QUrl::fromLocalFile(
        QDir(QDir::cleanPath(pathOf(directory))).filePath(ZelkConfigurationPaths::fileName));
}

QString ZelkConfigurationService::normalizedPath(const QUrl& url) {
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(pathOf(url)));
    // Resolve the deepest part that exists, so a folder not made yet compares like its parent.
    QString existing = clean;
    QString rest;
    while (!existing.isEmpty() && existing != QStringLiteral("/") && !QFileInfo(existing).exists()) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        rest = existing.mid(slash) + rest;
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

bool ZelkConfigurationService::isSuggestedConfigFile(const QUrl& url) const {
    return normalizedPath(url) == normalizedPath(suggestedConfigURL());
}

bool ZelkConfigurationService::isSuggestedConfigDirectory(const QUrl& url) const {
    return normalizedPath(url) == normalizedPath(suggestedConfigDirectoryURL());
}

bool ZelkConfigurationService::isSuggestedConfigParentDirectory(const QUrl& url) const {
    return normalizedPath(url) == normalizedPath(suggestedConfigParentDirectoryURL());
}

bool ZelkConfigurationService::isSuggestedConfigRootDirectory(const QUrl& url) const {
    return normalizedPath(url) == normalizedPath(suggestedConfigRootDirectoryURL());
}

std::optional<QUrl> ZelkConfigurationService::resolveBookmark(const QString& key) {
    const std::optional<QString> path = m_defaults.optionalString(key);
    if (!path)
        return std::nullopt;
    if (path->isEmpty() || !QDir::isAbsolutePath(*path) || !QFileInfo(*path).exists()) {
        m_defaults.remove(key);
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(*path));
}

QUrl ZelkConfigurationService::resolvedConfigFileURL() {
    if (const std::optional<QUrl> file = resolveBookmark(fileBookmarkKey))
        return *file;
    if (const std::optional<QUrl> folder = resolveBookmark(directoryBookmarkKey))
        return configFileURL(*folder);
    return suggestedConfigURL();
}

QUrl ZelkConfigurationService::accessURLFor(const QUrl& file) {
    const QString target = normalizedPath(file);
    if (const std::optional<QUrl> remembered = resolveBookmark(fileBookmarkKey);
        remembered && normalizedPath(*remembered) == target)
        return *remembered;
    if (const std::optional<QUrl> folder = resolveBookmark(directoryBookmarkKey)) {
        const QString folderPath = normalizedPath(*folder);
        if (target == folderPath || target.startsWith(folderPath + u'/'))
            return *folder;
    }
    return {};
}

// Permissions and access

bool ZelkConfigurationService::isRunningSandboxed() {
    return ProcessSandbox::isActive();
}

bool ZelkConfigurationService::hasPersistedConfigPermission() {
    return !accessURLFor(resolvedConfigFileURL()).isEmpty();
}

bool ZelkConfigurationService::needsUserSelectedConfigAccess() {
    return isRunningSandboxed() && !hasPersistedConfigPermission();
}

ZelkConfigurationService::ScopedAccess
ZelkConfigurationService::beginAccessingConfigFile(const std::optional<QUrl>& url) {
    const QUrl target = url ? QUrl::fromLocalFile(QDir::cleanPath(pathOf(*url))) : resolvedConfigFileURL();
    const QUrl covering = accessURLFor(target);
    return {target, covering.isEmpty() ? target : covering, !covering.isEmpty() || !isRunningSandboxed()};
}

ZelkConfigurationService::Result<void> ZelkConfigurationService::rememberConfigFileAccess(const QUrl& url) {
    if (!isSuggestedConfigFile(url))
        return {};
    m_defaults.set(fileBookmarkKey, QDir::cleanPath(pathOf(url)));
    return {};
}

ZelkConfigurationService::Result<void>
ZelkConfigurationService::rememberConfigDirectoryAccess(const QUrl& url) {
    const QString path = QDir::cleanPath(pathOf(url));
    if (!QFileInfo(path).isDir())
        return std::unexpected(systemError(path, QStringLiteral("not a folder")));
    m_defaults.set(directoryBookmarkKey, path);
    return {};
}

// Texts

QString ZelkConfigurationService::exportTOML() {
    return ZelkConfigurationExporter::exportTOML(m_defaults, stores());
}

ZelkConfigurationImportResult ZelkConfigurationService::importTOML(const QString& text) {
    return ZelkConfigurationImporter::importTOML(text, m_defaults, stores());
}

ZelkConfigurationImportResult ZelkConfigurationService::validateTOML(const QString& text) {
    const auto prepared = ZelkConfigurationImporter::prepareImport(text, m_defaults, stores());
    return {0, prepared.issues};
}

std::optional<QString> ZelkConfigurationService::lastAppliedSignature() const {
    return m_defaults.optionalString(lastAppliedSignatureKey);
}

std::optional<QString> ZelkConfigurationService::lastWrittenSignature() const {
    std::lock_guard lock(m_writtenMutex);
    return m_lastWrittenSignature;
}

void ZelkConfigurationService::noteWritten(const QString& text) {
    const QString signature = ZelkConfigurationAutoImporter::contentSignature(text);
    std::lock_guard lock(m_writtenMutex);
    m_lastWrittenSignature = signature;
}

qint64 ZelkConfigurationService::takeOperationNumber() {
    m_latestManagedConfigOperationID = ++m_nextManagedConfigOperationID;
    return m_latestManagedConfigOperationID;
}

void ZelkConfigurationService::markAppliedIfLatest(qint64 operation, const QString& text) {
    if (operation == m_latestManagedConfigOperationID)
        ZelkConfigurationAutoImporter::markCurrentFileApplied(text, m_defaults);
}

// File operations

ZelkConfigurationService::Result<std::optional<QString>>
ZelkConfigurationService::readConfigFile(const QUrl& url) {
    Result<std::optional<QString>> text;
    const QString path = pathOf(url);
    m_queue->sync([&] { text = readText(path); });
    return text;
}

ZelkConfigurationService::Result<void> ZelkConfigurationService::exportTo(const QUrl& url) {
    const QString text = exportTOML();
    const bool suggested = isSuggestedConfigFile(url);
    const qint64 operation = suggested ? takeOperationNumber() : 0;
    Result<bool> written;
    const QString path = pathOf(url);
    m_queue->sync([&] {
        written = writeText(path, text);
        if (written && suggested)
            noteWritten(text);
    });
    if (!written)
        return std::unexpected(written.error());
    if (suggested)
        markAppliedIfLatest(operation, text);
    return {};
}

ZelkConfigurationService::Result<QUrl>
ZelkConfigurationService::replaceManagedFile(const QString& text, const std::optional<QUrl>& target) {
    const ScopedAccess access = beginAccessingConfigFile(target);
    Result<bool> written;
    const QString path = pathOf(access.url);
    m_queue->sync([&] {
        written = writeText(path, text);
        if (written)
            noteWritten(text);
    });
    access.stop();
    if (!written)
        return std::unexpected(written.error());
    return access.url;
}

ZelkConfigurationService::Result<ZelkConfigurationImportResult>
ZelkConfigurationService::replaceAndImport(const QString& text, const std::optional<QUrl>& target,
                                           bool clearCloud) {
    const ZelkConfigurationImportResult dryRun = validateTOML(text);
    if (dryRun.hasErrors())
        return dryRun;
    ++m_replacingDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_replacingDepth};
    const qint64 operation = takeOperationNumber();
    if (auto replaced = replaceManagedFile(text, target); !replaced)
        return std::unexpected(replaced.error());
    ZelkConfigurationImportResult result = importTOML(text);
    if (result.hasErrors())
        return result;
    if (clearCloud)
        stores().clearCloudConfiguration();
    markAppliedIfLatest(operation, text);
    return result;
}

ZelkConfigurationService::Result<ZelkConfigurationImportResult>
ZelkConfigurationService::importBackupReplacingManagedConfig(const QUrl& source,
                                                             const std::optional<QUrl>& managedConfigURL) {
    const auto text = readConfigFile(source);
    if (!text)
        return std::unexpected(text.error());
    if (!*text)
        return std::unexpected(systemError(pathOf(source), QStringLiteral("No such file or directory")));
    return replaceAndImport(**text, managedConfigURL, false);
}

ZelkConfigurationService::Result<ZelkConfigurationImportResult>
ZelkConfigurationService::restoreDefaultsReplacingManagedConfig() {
    return replaceAndImport(ZelkConfigurationDefaultDocument::toml(stores()), std::nullopt, true);
}

ZelkConfigurationService::Result<QUrl> ZelkConfigurationService::ensureConfigExists(const QUrl& url) {
    const ScopedAccess access = beginAccessingConfigFile(url);
    const QString text = exportTOML();
    const bool suggested = isSuggestedConfigFile(access.url);
    const QString path = pathOf(access.url);
    Result<bool> created = false;
    m_queue->sync([&] {
        if (auto folder = createFolderFor(path); !folder) {
            created = std::unexpected(folder.error());
            return;
        }
        if (QFileInfo(path).exists())
            return;
        created = writeText(path, text, [&path] { return !QFileInfo(path).exists(); });
        if (created && *created)
            noteWritten(text);
    });
    access.stop();
    if (!created)
        return std::unexpected(created.error());
    if (*created && suggested)
        markAppliedIfLatest(takeOperationNumber(), text);
    return access.url;
}

ZelkConfigurationService::SyncOutcome
ZelkConfigurationService::syncManagedConfigFile(const QString& currentSource, const QString& path,
                                                const std::optional<QString>& lastAppliedSignature,
                                                Result<void>& failure) {
    const QString exported = ZelkConfigurationAutoImporter::contentSignature(currentSource);
    const QUrl url = QUrl::fromLocalFile(path);
    auto conflict = [&](std::optional<QString> observed) {
        return SyncOutcome{
            {ZelkConfigurationSyncStatus::needsConfirmation, url, std::move(observed), exported}, {}};
    };
    if (auto folder = createFolderFor(path); !folder) {
        failure = std::unexpected(folder.error());
        return {};
    }
    const auto existing = readText(path);
    if (!existing) {
        failure = std::unexpected(existing.error());
        return {};
    }
    if (!*existing) {
        // The user may save a file of their own while ours is being written.
        const auto written = writeText(path, currentSource, [&path] { return !QFileInfo(path).exists(); });
        if (!written) {
            failure = std::unexpected(written.error());
            return {};
        }
        if (!*written)
            return conflict(signatureOfFile(path));
        return {{ZelkConfigurationSyncStatus::synced, url, std::nullopt, exported}, currentSource};
    }
    const QString observed = ZelkConfigurationAutoImporter::contentSignature(**existing);
    if (**existing == currentSource)
        return {{ZelkConfigurationSyncStatus::alreadyCurrent, url, observed, exported}, **existing};
    if (!lastAppliedSignature || *lastAppliedSignature != observed)
        return conflict(observed);
    // The signature is read again just before the rename: a save in between is the user's.
    std::optional<QString> seen = observed;
    const auto written = writeText(path, currentSource, [&] {
        seen = signatureOfFile(path);
        return seen == observed;
    });
    if (!written) {
        failure = std::unexpected(written.error());
        return {};
    }
    if (!*written)
        return conflict(seen);
    return {{ZelkConfigurationSyncStatus::synced, url, observed, exported}, currentSource};
}

std::optional<ZelkConfigurationSyncResult>
ZelkConfigurationService::permissionShortcut(const std::optional<QUrl>& url) {
    // With an explicit file the permission is not tested.
    if (url || !needsUserSelectedConfigAccess())
        return std::nullopt;
    return ZelkConfigurationSyncResult{ZelkConfigurationSyncStatus::permissionRequired,
                                       resolvedConfigFileURL(), std::nullopt, std::nullopt};
}

ZelkConfigurationService::SyncRun ZelkConfigurationService::prepareSync(const std::optional<QUrl>& url) {
    SyncRun run;
    run.operation = takeOperationNumber();
    run.text = exportTOML();
    run.access = beginAccessingConfigFile(url);
    run.applied = lastAppliedSignature();
    return run;
}

ZelkConfigurationService::SyncStep ZelkConfigurationService::runSyncStep(const SyncRun& run) {
    SyncStep step;
    m_queue->sync([&] {
        step.outcome = syncManagedConfigFile(run.text, pathOf(run.access.url), run.applied, step.failure);
        if (step.failure && step.outcome.result.status == ZelkConfigurationSyncStatus::synced)
            noteWritten(run.text);
    });
    return step;
}

ZelkConfigurationService::Result<ZelkConfigurationSyncResult>
ZelkConfigurationService::finishSync(const SyncRun& run, const SyncStep& step) {
    run.access.stop();
    if (!step.failure)
        return std::unexpected(step.failure.error());
    if (step.outcome.sourceToMarkApplied)
        markAppliedIfLatest(run.operation, *step.outcome.sourceToMarkApplied);
    return step.outcome.result;
}

ZelkConfigurationService::Result<ZelkConfigurationSyncResult>
ZelkConfigurationService::syncManagedConfigIfSafe(const std::optional<QUrl>& url) {
    if (auto shortcut = permissionShortcut(url))
        return *shortcut;
    const SyncRun run = prepareSync(url);
    return finishSync(run, runSyncStep(run));
}

QCoro::Task<ZelkConfigurationService::Result<ZelkConfigurationSyncResult>>
ZelkConfigurationService::syncManagedConfigIfSafeInBackground(std::optional<QUrl> url) {
    if (auto shortcut = permissionShortcut(url))
        co_return *shortcut;
    const SyncRun run = prepareSync(url);
    // The main thread waits for nothing: the queue call itself runs on a pool thread.
    auto job = QtConcurrent::run([this, run] { return runSyncStep(run); });
    const SyncStep step = co_await job;
    co_return finishSync(run, step);
}

ZelkConfigurationService::Result<QUrl>
ZelkConfigurationService::syncManagedConfigToCurrentSettingsIfUnchanged(
    const std::optional<QUrl>& url, const std::optional<QString>& expected) {
    const qint64 operation = takeOperationNumber();
    const QString text = exportTOML();
    const ScopedAccess access = beginAccessingConfigFile(url);
    const QString path = pathOf(access.url);
    Result<bool> written = false;
    m_queue->sync([&] {
        if (auto folder = createFolderFor(path); !folder) {
            written = std::unexpected(folder.error());
            return;
        }
        auto unchanged = [&] { return !expected || signatureOfFile(path) == expected; };
        if (!unchanged()) {
            written =
                std::unexpected(ZelkConfigurationFileError::of(Kind::fileChangedSinceConfirmation, path));
            return;
        }
        written = writeText(path, text, unchanged);
        if (written && !*written)
            written =
                std::unexpected(ZelkConfigurationFileError::of(Kind::fileChangedSinceConfirmation, path));
        else if (written)
            noteWritten(text);
    });
    access.stop();
    if (!written)
        return std::unexpected(written.error());
    markAppliedIfLatest(operation, text);
    return access.url;
}
