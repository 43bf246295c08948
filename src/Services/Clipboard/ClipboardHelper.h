#pragma once

#include "ImageFormatOption.h"

#include "Services/FileAccess/SandboxFileAccessing.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <optional>

class QClipboard;
class QMimeData;
class UserDefaults;

// Puts capture content on the clipboard. An image goes on as one item that carries the file
// (text/uri-list and x-special/gnome-copied-files), the file's own bytes in their MIME type and
// a PNG rendition of the decoded picture, so file targets get the file and image targets the
// picture. It remembers the last files it put there, so a temporary capture can ask whether
// the clipboard still refers to it.
class ClipboardHelper : public QObject {
    Q_OBJECT
public:
    static inline const QString uriListType = QStringLiteral("text/uri-list");
    static inline const QString gnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
    static inline const QString plainTextType = QStringLiteral("text/plain");
    static inline const QString pngType = QStringLiteral("image/png");

    struct Dependencies {
        QClipboard* clipboard = nullptr;
        UserDefaults* defaults = nullptr;
        SandboxFileAccessing* fileAccess = nullptr;
        // The temporary-captures folder, where rendered images get their file.
        std::function<QString()> temporaryCaptureDirectory;
    };

    explicit ClipboardHelper(Dependencies dependencies, QObject* parent = nullptr);
    static ClipboardHelper& shared();
    // Where the shared helper puts the files of rendered images: the application sets the
    // temporary-captures folder here at start. Until then the captures folder of the storage.
    static void setSharedTemporaryCaptureDirectory(std::function<QString()> provider);

    void copyImage(const QUrl& fileURL);
    // Reads and decodes on a worker thread; only the clipboard write runs on the main thread.
    QCoro::Task<void> copyImageOffMain(QUrl fileURL);
    // A rendered image without a file: written to a temporary file first.
    void copyImage(const QImage& image, std::optional<ImageFormatOption> format = std::nullopt);
    void copyMediaFile(const QUrl& fileURL);
    void copyFileURLs(const QList<QUrl>& urls);
    // Encodes off the main thread; true when the clipboard took the picture.
    QCoro::Task<bool> copyBitmap(QImage image, double scaleFactor);

    // True while the last file write named this file and nobody has changed the clipboard since.
    bool isReferencedByGeneralPasteboard(const QUrl& fileURL) const;
    qint64 changeCount() const { return m_changeCount.load(); }

    struct Resolution {
        double dpi;
        int pixelsPerMeter;
    };
    static Resolution bitmapResolution(double scaleFactor);
    // PNG bytes with the resolution of `scaleFactor`, or nothing when encoding fails.
    static std::optional<QByteArray> bitmapPasteboardPayload(const QImage& image, double scaleFactor);
    // The MIME type for a file's own bytes, by extension (any case); nothing when not an image type.
    static std::optional<QString> pasteboardImageType(const QString& path);

private:
    struct FileImage {
        std::optional<QImage> image;
        QByteArray bytes;
        std::optional<QString> type;
    };
    static FileImage readFileImage(const QString& path);
    void writeSingleImageItem(const QUrl& fileURL, const FileImage& content);
    ScopedAccess beginAccess(const QUrl& url) const;
    void setClipboard(QMimeData* data);
    void record(const QList<QUrl>& urls);
    ImageFormatOption currentFormat() const;
    static void addFileURLs(QMimeData& data, const QList<QUrl>& urls);
    static std::optional<QByteArray> encodeRendered(const QImage& image, ImageFormatOption format);

    Dependencies m_deps;
    std::atomic<qint64> m_changeCount{0};
    mutable QMutex m_lock;
    std::optional<std::pair<QSet<QString>, qint64>> m_lastWrite;
};
