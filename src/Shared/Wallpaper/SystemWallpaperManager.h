#pragma once

#include "BoundedImageCache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

struct WallpaperQualityConfig {
    static constexpr double maxResolution = 2048.0;
    static constexpr double blurRadius = 20.0;
};

// The catalogue of wallpapers the editors frame captures on: twelve built-in pictures shipped
// as resources and the user's own image files, remembered across launches. It also makes the
// picker thumbnails and the editors' previews, each kind in its own cache bounded in entries
// and bytes.
class SystemWallpaperManager : public QObject {
    Q_OBJECT
public:
    struct WallpaperItem {
        QUrl fullImageURL;
        std::optional<QUrl> thumbnailURL;
        QString name;

        QUrl id() const { return fullImageURL; }
        bool operator==(const WallpaperItem& other) const { return fullImageURL == other.fullImageURL; }
    };
    using ImageCompletion = std::function<void(std::optional<QImage>)>;

    struct BundledWallpaperResource {
        QString fileName;
        QString displayName;
        QString resourceName() const;
        QString fileExtension() const;
    };

    static inline const QString customWallpaperBookmarkKey = QStringLiteral("wallpaper.customBookmarks");
    static constexpr double thumbnailSize = 96.0;
    static constexpr int thumbnailCountLimit = 100;
    static constexpr qint64 thumbnailByteLimit = 52'428'800;
    static constexpr int previewCountLimit = 20;
    static constexpr qint64 previewByteLimit = 104'857'600;
    static constexpr int preloadLimit = 12;

    // `resourceFolders` are searched in order for the built-in pictures; the pictures of the
    // `systemFolders` (and their direct subfolders) follow them in the default list.
    SystemWallpaperManager(UserDefaults& defaults, QStringList resourceFolders,
                           QStringList systemFolders = {QStringLiteral("/usr/share/backgrounds")},
                           QObject* parent = nullptr);
    static SystemWallpaperManager& shared();
    // The shared manager's thumbnails and previews go, if it was ever made: no editor is open to
    // show them, and the next one decodes them again. Never makes the manager.
    static void emptySharedCaches();
    // The installed share folder beside the executable, then the build tree's.
    static QStringList defaultResourceFolders();
    static const QList<BundledWallpaperResource>& bundledDefaultWallpapers();

    QList<WallpaperItem> defaultWallpapers() const { return m_defaultWallpapers; }
    QList<WallpaperItem> customWallpapers() const { return m_customWallpapers; }
    bool isLoading() const { return m_isLoading; }
    bool accessDenied() const { return m_accessDenied; }

    void loadDefaultWallpapers();
    std::optional<WallpaperItem> addCustomWallpaper(const QUrl& url);
    void removeCustomWallpaper(const WallpaperItem& item);
    // The thumbnail the memory cache holds under `url`, if any; never loads.
    std::optional<QImage> cachedThumbnail(const QUrl& url) const;
    // From the cache at once, on the calling thread; otherwise decoded on a worker and delivered
    // on the main thread. Requests for one picture share one decode.
    void loadThumbnail(const WallpaperItem& item, ImageCompletion completion);
    void preloadThumbnails(const QList<WallpaperItem>& items);
    void loadPreviewImage(const QUrl& url, ImageCompletion completion);

    // Decodes straight to at most `maxSize` pixels on the longer side, never enlarging.
    static std::optional<QImage> createDownsampledImage(const QString& path, double maxSize);

Q_SIGNALS:
    void defaultWallpapersChanged();
    void customWallpapersChanged();
    void isLoadingChanged();
    void accessDeniedChanged();

private:
    struct Shared {
        BoundedImageCache thumbnailCache{thumbnailCountLimit, thumbnailByteLimit};
        BoundedImageCache previewCache{previewCountLimit, previewByteLimit};
        QMutex cacheQueue;
        QSet<QString> loadingURLs;
        QHash<QString, QList<ImageCompletion>> pendingThumbnailCompletions;
    };

    void loadCustomWallpapers();
    void saveCustomWallpaperBookmarks();
    std::optional<QUrl> resolveBundledWallpaperURL(const BundledWallpaperResource& resource) const;
    static QString wallpaperName(const QUrl& url);
    QList<WallpaperItem> enumerateSystemWallpapers() const;

    UserDefaults& m_defaults;
    QStringList m_resourceFolders;
    QStringList m_systemFolders;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QList<WallpaperItem> m_defaultWallpapers;
    QList<WallpaperItem> m_customWallpapers;
    QList<QByteArray> m_customWallpaperBookmarkEntries;
    bool m_isLoading = false;
    bool m_accessDenied = false;
};

using WallpaperItem = SystemWallpaperManager::WallpaperItem;
size_t qHash(const SystemWallpaperManager::WallpaperItem& item, size_t seed = 0);
