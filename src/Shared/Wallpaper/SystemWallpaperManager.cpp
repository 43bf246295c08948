/*
 * Builds the lists of default and custom wallpapers and supplies downsampled images for them.
 * Defaults are gathered on request from bundled resources and system folders; custom ones are
 * restored from the user defaults in the constructor and written back when they change. Images are
 * looked up in a cache first, otherwise decoded on a worker thread and delivered on the main
 * thread. Workers reach the caches through the shared state behind m_shared, which they hold
 * weakly until they start, and reach the manager through a QPointer.
 */
#include "SystemWallpaperManager.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Extensions/FileURL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QtConcurrentRun>

#include <atomic>

namespace {

// Linux has no security-scoped bookmarks: an entry's bytes are the file's absolute path in
// UTF-8, kept in the stored form ("bookmarkData" as Base64) so the list stays one format.
QByteArray makeBookmark(const QString& path) {
    return FileURL::standardizedPath(QFileInfo(path).absoluteFilePath()).toUtf8();
}

// Accepts only valid UTF-8 that forms an absolute path. It does not check that the file exists;
// loadCustomWallpapers does that itself.
std::optional<QString> resolveBookmark(const QByteArray& bookmark) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // The decoder works lazily, so the conversion to QString must come before hasError is asked.
    const QString path = decoder(bookmark);
    if (decoder.hasError() || path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

// Decoding is all or nothing: one malformed element makes the whole list unreadable, so that the
// caller does not mistake a partial list for the full one. An empty array is valid and gives an
// empty list.
std::optional<QList<QByteArray>> decodeEntries(const QByteArray& stored) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<QByteArray> entries;
    for (const QJsonArray values = document.array(); const auto& value : values) {
        const QJsonValue data = value.toObject().value(QStringLiteral("bookmarkData"));
        if (!value.isObject() || !data.isString())
            return std::nullopt;
        // Without the abort option, invalid characters would be skipped and a damaged entry would
        // decode to some other path.
        auto bytes = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        entries.append(*bytes);
    }
    return entries;
}

} // namespace

// Only the full image URL enters the hash, so items that differ just in thumbnail or name fall
// into the same bucket. Items that compare equal must have the same URL for hashed containers to
// work.
size_t qHash(const SystemWallpaperManager::WallpaperItem& item, size_t seed) {
    return qHash(item.fullImageURL, seed);
}

QString SystemWallpaperManager::BundledWallpaperResource::resourceName() const {
    return FileURL::deletingPathExtension(fileName);
}

QString SystemWallpaperManager::BundledWallpaperResource::fileExtension() const {
    return FileURL::pathExtension(fileName);
}

const QList<SystemWallpaperManager::BundledWallpaperResource>&
SystemWallpaperManager::bundledDefaultWallpapers() {
    // The order matters: loadDefaultWallpapers puts the files it finds at the head of the default
    // list in this order.
    static const QList<BundledWallpaperResource> table{
        {QStringLiteral("default-tide-blue.jpg"), QStringLiteral("Tide Blue")},
        {QStringLiteral("default-ember-amber.jpg"), QStringLiteral("Ember Amber")},
        {QStringLiteral("default-lagoon-cyan.jpg"), QStringLiteral("Lagoon Cyan")},
        {QStringLiteral("default-orchid-magenta.jpg"), QStringLiteral("Orchid Magenta")},
        {QStringLiteral("default-dusk-violet.jpg"), QStringLiteral("Dusk Violet")},
        {QStringLiteral("default-night-ridge.jpg"), QStringLiteral("Night Ridge")},
        {QStringLiteral("default-glacier-mist.jpg"), QStringLiteral("Glacier Mist")},
        {QStringLiteral("default-copper-dune.jpg"), QStringLiteral("Copper Dune")},
        {QStringLiteral("default-graphite.jpg"), QStringLiteral("Graphite")},
        {QStringLiteral("default-paper-white.jpg"), QStringLiteral("Paper White")},
        {QStringLiteral("default-aurora-dark.jpg"), QStringLiteral("Aurora Dark")},
        {QStringLiteral("default-aurora-light.jpg"), QStringLiteral("Aurora Light")},
    };
    return table;
}

QStringList SystemWallpaperManager::defaultResourceFolders() {
    QStringList folders;
    // applicationDirPath needs an application object, so without one this folder is left out. It
    // comes before the build folder and therefore wins when both hold the same file at the same
    // relative place.
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("../share/zurivedizoduvu"));
#ifdef ZR_BUILD_SHARE_DIR
    folders << QStringLiteral(ZR_BUILD_SHARE_DIR);
#endif
    return folders;
}

SystemWallpaperManager::SystemWallpaperManager(UserDefaults& defaults, QStringList resourceFolders,
                                               QStringList systemFolders, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_resourceFolders(std::move(resourceFolders)),
      m_systemFolders(std::move(systemFolders)) {
    loadCustomWallpapers();
}

namespace {
// Lets emptySharedCaches find out whether the shared manager exists without creating it, which a
// call to shared() would do.
std::atomic<SystemWallpaperManager*> sharedManager{nullptr};
}

SystemWallpaperManager& SystemWallpaperManager::shared() {
    static auto* instance = [] {
        auto* made = new SystemWallpaperManager(UserDefaults::standard(), defaultResourceFolders());
        sharedManager = made;
        return made;
    }();
    return *instance;
}

// Does nothing until shared() has been called. Decodes that are still running may add their images
// again afterwards.
void SystemWallpaperManager::emptySharedCaches() {
    if (SystemWallpaperManager* manager = sharedManager.load()) {
        manager->m_shared->thumbnailCache.clear();
        manager->m_shared->previewCache.clear();
    }
}

std::optional<QUrl>
SystemWallpaperManager::resolveBundledWallpaperURL(const BundledWallpaperResource& resource) const {
    static const QStringList subdirectories{QStringLiteral("Wallpapers"),
                                            QStringLiteral("Resources/Wallpapers")};
    // The subdirectory is the outer loop, so with folders A and B the search goes A/Wallpapers,
    // B/Wallpapers, A/Resources/Wallpapers, B/Resources/Wallpapers, and last the roots A and B.
    // The first regular file found is used.
    for (const QString& sub : subdirectories) {
        for (const QString& folder : m_resourceFolders) {
            const QString path = QDir(folder).filePath(sub + QLatin1Char('/') + resource.fileName);
            if (QFileInfo(path).isFile())
                return FileURL::fromPath(path);
        }
    }
    for (const QString& folder : m_resourceFolders) {
        const QString path = QDir(folder).filePath(resource.fileName);
        if (QFileInfo(path).isFile())
            return FileURL::fromPath(path);
    }
    return std::nullopt;
}

void SystemWallpaperManager::loadDefaultWallpapers() {
    // A filled list is not loaded again, while an empty result leaves the next call free to retry.
    // The loading flag also stops a slot connected to these signals from starting a nested load.
    if (m_isLoading || !m_defaultWallpapers.isEmpty())
        return;
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    QList<WallpaperItem> items;
    for (const BundledWallpaperResource& resource : bundledDefaultWallpapers()) {
        if (const auto url = resolveBundledWallpaperURL(resource))
            items.append(WallpaperItem{*url, std::nullopt, resource.displayName});
    }
    // System files come after the bundled ones, so when two items compare equal the bundled entry
    // and its display name are kept.
    for (const WallpaperItem& item : enumerateSystemWallpapers()) {
        if (!items.contains(item))
            items.append(item);
    }
    m_defaultWallpapers = items;
    Q_EMIT defaultWallpapersChanged();
    // Access counts as denied when neither source yielded a single item; the signal is sent only
    // when that answer changes.
    if (m_accessDenied != items.isEmpty()) {
        m_accessDenied = items.isEmpty();
        Q_EMIT accessDeniedChanged();
    }
    // Cleared after the lists are published, so a listener that reacts to the end of loading
    // already sees the final items.
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
    preloadThumbnails(items);
}

// Looks in each system folder and one level of subfolders, no deeper. A folder that does not exist
// simply contributes nothing.
QList<SystemWallpaperManager::WallpaperItem> SystemWallpaperManager::enumerateSystemWallpapers() const {
    static const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                      QStringLiteral("*.png"), QStringLiteral("*.webp")};
    QList<WallpaperItem> items;
    const auto addFolder = [&](const QString& folder) {
        // QDir matches name filters without regard to case unless told otherwise, so a file ending
        // in .JPG is found too.
        const QFileInfoList files =
            QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files) {
            const QUrl url = FileURL::fromPath(file.filePath());
            items.append(WallpaperItem{url, std::nullopt, wallpaperName(url)});
        }
    };
    for (const QString& folder : m_systemFolders) {
        addFolder(folder);
        const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& sub : subfolders)
            addFolder(QDir(folder).filePath(sub));
    }
    return items;
}

QString SystemWallpaperManager::wallpaperName(const QUrl& url) {
    return FileURL::deletingPathExtension(FileURL::lastPathComponent(FileURL::localPath(url)));
}

// Restores the custom list, skipping entries that are unreadable, repeated or no longer name a
// regular file. If the stored value as a whole has the wrong type or format, it returns early and
// leaves that value untouched.
void SystemWallpaperManager::loadCustomWallpapers() {
    const QVariant stored = m_defaults.object(customWallpaperBookmarkKey);
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    const auto decoded = decodeEntries(stored.toByteArray());
    if (!decoded)
        return;
    QSet<QString> seen;
    QList<QByteArray> kept;
    QList<WallpaperItem> items;
    for (const QByteArray& entry : *decoded) {
        const auto path = resolveBookmark(entry);
        if (!path)
            continue;
        const QString standardized = FileURL::standardizedPath(*path);
        if (seen.contains(standardized))
            continue;
        // Recorded before the file check, so a repeated path to a missing file is tested on disk
        // only once.
        seen.insert(standardized);
        if (!QFileInfo(standardized).isFile())
            continue;
        const QUrl url = QUrl::fromLocalFile(standardized);
        // The two lists grow in step: an entry and its item share an index, and
        // removeCustomWallpaper relies on that.
        kept.append(entry);
        items.append(WallpaperItem{url, std::nullopt, wallpaperName(url)});
    }
    m_customWallpaperBookmarkEntries = kept;
    m_customWallpapers = items;
    Q_EMIT customWallpapersChanged();
    // Writes back only if something was dropped: three stored entries with one file deleted become
    // two, and the shorter list is saved. An unchanged list causes no write.
    if (kept != *decoded)
        saveCustomWallpaperBookmarks();
    preloadThumbnails(items);
}

// An empty list removes the key instead of storing an empty array. Otherwise the value is a JSON
// byte array, the type loadCustomWallpapers insists on.
void SystemWallpaperManager::saveCustomWallpaperBookmarks() {
    if (m_customWallpaperBookmarkEntries.isEmpty()) {
        m_defaults.remove(customWallpaperBookmarkKey);
        return;
    }
    QJsonArray array;
    for (const QByteArray& entry : m_customWallpaperBookmarkEntries)
        array.append(QJsonObject{{QStringLiteral("bookmarkData"), QString::fromLatin1(entry.toBase64())}});
    m_defaults.set(customWallpaperBookmarkKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Adding a file that is already listed returns the existing item and changes nothing. A URL
// without a local path, or one that is not a regular file, gives no item.
std::optional<SystemWallpaperManager::WallpaperItem>
SystemWallpaperManager::addCustomWallpaper(const QUrl& url) {
    const QUrl standardized = FileURL::standardized(url);
    for (const WallpaperItem& item : std::as_const(m_customWallpapers)) {
        if (FileURL::standardized(item.fullImageURL) == standardized)
            return item;
    }
    const QString path = FileURL::localPath(standardized);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const QByteArray bookmark = makeBookmark(path);
    // The URL is taken from the bookmark just made, so the item matches what a later load will
    // restore from the stored entry.
    const QUrl itemURL = resolveBookmark(bookmark).transform(&QUrl::fromLocalFile).value_or(standardized);
    WallpaperItem item{itemURL, std::nullopt, wallpaperName(itemURL)};
    m_customWallpaperBookmarkEntries.append(bookmark);
    m_customWallpapers.append(item);
    Q_EMIT customWallpapersChanged();
    saveCustomWallpaperBookmarks();
    preloadThumbnails({item});
    return item;
}

void SystemWallpaperManager::removeCustomWallpaper(const WallpaperItem& item) {
    const qsizetype index = m_customWallpapers.indexOf(item);
    if (index < 0)
        return;
    m_customWallpapers.removeAt(index);
    if (index < m_customWallpaperBookmarkEntries.size())
        m_customWallpaperBookmarkEntries.removeAt(index);
    Q_EMIT customWallpapersChanged();
    // Custom items carry no thumbnail URL, so both caches file them under the full image's local
    // path and one key clears both.
    const QString key = FileURL::localPath(item.fullImageURL);
    m_shared->thumbnailCache.remove(key);
    m_shared->previewCache.remove(key);
    saveCustomWallpaperBookmarks();
}

// Decodes an image so that its longer side is at most maxSize; smaller images are never enlarged.
// A file that cannot be read gives no image.
std::optional<QImage> SystemWallpaperManager::createDownsampledImage(const QString& path, double maxSize) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) {
        // No size in the header: decode once and scale.
        QImage full = reader.read();
        if (full.isNull())
            return std::nullopt;
        if (std::max(full.width(), full.height()) <= maxSize)
            return full;
        return full.scaled(QSize(int(maxSize), int(maxSize)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The header size is before the orientation is applied; the longer side is the same either way.
    const double longer = std::max(size.width(), size.height());
    if (longer > maxSize) {
        // For 6000 x 4000 and a maxSize of 400 the factor is 1/15, giving 400 x 267. The lower
        // bound of 1 matters for extreme shapes: 10000 x 10 would otherwise round to a height of
        // 0. Setting the size before reading lets format handlers that support it decode at
        // reduced size.
        const double factor = maxSize / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
                                   std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Only looks in the cache and never starts a load, so an empty result can also mean that the
// thumbnail was not requested yet.
std::optional<QImage> SystemWallpaperManager::cachedThumbnail(const QUrl& url) const {
    return m_shared->thumbnailCache.object(FileURL::localPath(url));
}

// On a cache hit the completion runs before this call returns; otherwise it runs later on the main
// thread. Callers must cope with both orders. Requests for a key that is already loading join the
// waiting list, so one decode answers them all.
void SystemWallpaperManager::loadThumbnail(const WallpaperItem& item, ImageCompletion completion) {
    const QString key = FileURL::localPath(item.thumbnailURL.value_or(item.fullImageURL));
    if (const auto cached = m_shared->thumbnailCache.object(key)) {
        completion(*cached);
        return;
    }
    bool mustStart = false;
    {
        // Checking and registering the key happen under one lock, so of several simultaneous
        // callers just one sets mustStart.
        QMutexLocker lock(&m_shared->cacheQueue);
        if (m_shared->loadingURLs.contains(key)) {
            m_shared->pendingThumbnailCompletions[key].append(std::move(completion));
        } else {
            m_shared->loadingURLs.insert(key);
            m_shared->pendingThumbnailCompletions[key] = QList<ImageCompletion>{std::move(completion)};
            mustStart = true;
        }
    }
    if (!mustStart)
        return;
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<SystemWallpaperManager> self(this);
    (void)QtConcurrent::run([weak, self, key] {
        // If the manager's state is gone before the worker starts, the decode is skipped. Once
        // locked, the state stays alive until the worker ends, even if the manager is destroyed
        // meanwhile.
        const auto state = weak.lock();
        if (!state)
            return;
        const auto image = createDownsampledImage(key, thumbnailSize);
        // The image is cached before the key stops counting as loading, so a request arriving
        // after that finds it in the cache. Failures are not cached: the waiting callers get an
        // empty result, and a later request tries again.
        if (image)
            state->thumbnailCache.insert(key, *image);
        QList<ImageCompletion> completions;
        {
            // Taking the completions and clearing the key form one step; a caller slipping in
            // between could otherwise join a list that nobody will serve.
            QMutexLocker lock(&state->cacheQueue);
            completions = state->pendingThumbnailCompletions.take(key);
            state->loadingURLs.remove(key);
        }
        // The completions run after the lock is released, so they may call loadThumbnail
        // themselves. If the manager has been destroyed by then, they are dropped without being
        // called.
        MainThread::async([self, completions, image] {
            if (!self)
                return;
            for (const ImageCompletion& waiting : completions)
                waiting(image);
        });
    });
}

// Warms the cache for the first items, up to preloadLimit. The completion is empty because the
// cached image is the only result wanted.
void SystemWallpaperManager::preloadThumbnails(const QList<WallpaperItem>& items) {
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), preloadLimit); ++i)
        loadThumbnail(items[i], [](const std::optional<QImage>&) {});
}

// Follows the same cache, worker and main thread path as loadThumbnail, but without a waiting
// list: each request that misses the cache runs its own decode and answers its own completion.
void SystemWallpaperManager::loadPreviewImage(const QUrl& url, ImageCompletion completion) {
    const QString key = FileURL::localPath(url);
    if (const auto cached = m_shared->previewCache.object(key)) {
        completion(*cached);
        return;
    }
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<SystemWallpaperManager> self(this);
    (void)QtConcurrent::run([weak, self, key, completion = std::move(completion)] {
        const auto state = weak.lock();
        if (!state)
            return;
        const auto image = createDownsampledImage(key, WallpaperQualityConfig::maxResolution);
        if (image)
            state->previewCache.insert(key, *image);
        // The QPointer is tested on the main thread right before the call, so a completion does
        // not run once the manager is gone.
        MainThread::async([self, completion, image] {
            if (self)
                completion(image);
        });
    });
}
