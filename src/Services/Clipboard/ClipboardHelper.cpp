/*
 * Builds clipboard items for captures, media files and bitmaps, and keeps track of whether the
 * last recorded file write is still what the clipboard holds. The image paths gather a picture,
 * its bytes and a MIME type into one FileImage and pass it to writeSingleImageItem; the other copy
 * methods fill a QMimeData themselves. Each write ends in setClipboard, which moves m_changeCount
 * on, and writes that name files then call record to store their paths with the new count. That
 * order matters: isReferencedByGeneralPasteboard compares the stored count with the current one,
 * so a count recorded before the write would already be out of date.
 */
#include "ClipboardHelper.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/PngEncoding.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/FileAccess/CaptureStorageManager.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/FileAccess/WebPEncoderService.h"
#include "Shared/Extensions/FileURL.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUuid>
#include <QtConcurrentRun>

#include <cmath>

namespace {

// Only the last path component goes into the log, so the folder a file lies in is not written
// there.
LogContext fileContext(const QUrl& url) {
    return LogContext{{QStringLiteral("file"), FileURL::lastPathComponent(FileURL::localPath(url))}};
}

// Returns the encoded bytes, or nothing when the writer fails. A negative quality leaves the
// format's default in place.
std::optional<QByteArray> encodeWithQt(const QImage& image, const char* format, int quality,
                                       int dotsPerMeter) {
    // The resolution is set on a copy because the caller's image is const; QImage shares pixels
    // until one side changes.
    QImage copy = image;
    copy.setDotsPerMeterX(dotsPerMeter);
    copy.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(copy))
        return std::nullopt;
    return bytes;
}

} // namespace

ClipboardHelper::ClipboardHelper(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (m_deps.clipboard) {
        // Every change, ours or another application's, moves the counter on.
        connect(m_deps.clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            // The signal also reports the X11 selection and the find buffer; counting those would
            // make a recorded file look replaced when the user merely selects text.
            if (mode == QClipboard::Clipboard)
                ++m_changeCount;
        });
    }
}

namespace {
// A function-local static is created on first use, so the provider can be set before or after the
// shared helper is built.
std::function<QString()>& sharedTemporaryCaptureDirectory() {
    static std::function<QString()> provider;
    return provider;
}
} // namespace

void ClipboardHelper::setSharedTemporaryCaptureDirectory(std::function<QString()> provider) {
    sharedTemporaryCaptureDirectory() = std::move(provider);
}

ClipboardHelper& ClipboardHelper::shared() {
    // Built on the first call and never deleted, so no destructor runs at exit, when the Qt
    // application may be gone. The first call needs a QGuiApplication, since the clipboard is
    // fetched here.
    static ClipboardHelper* instance = new ClipboardHelper(Dependencies{
        QGuiApplication::clipboard(), &UserDefaults::standard(), &SandboxFileAccessManager::shared(), [] {
            // Looked up again for each rendered image, so a provider set later takes effect on the
            // next copy. An empty one falls through to the captures folder, and without such a
            // folder the empty string makes copyImage use its fallback.
            if (const auto& provider = sharedTemporaryCaptureDirectory())
                return provider();
            const auto folder = CaptureStorageManager::shared().capturesDirectoryURL();
            return folder ? FileURL::localPath(*folder) : QString();
        }});
    return *instance;
}

std::optional<QString> ClipboardHelper::pasteboardImageType(const QString& path) {
    const QString ext = FileURL::pathExtension(path).toLower();
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return QStringLiteral("image/tiff");
    if (ext.isEmpty())
        return std::nullopt;
    // The made-up name "x." plus the extension is matched by name alone, so the file is not
    // opened: "gif" gives image/gif, while "mp4" gives a video type and so nothing.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    if (type.isValid() && type.name().startsWith(QLatin1String("image/")))
        return type.name();
    return std::nullopt;
}

// A scale of 1 or less counts as 1, so the result is at least 72 DPI. Scale 2 gives 144 DPI, and
// 144 / 0.0254 = 5669.3, rounded to 5669 pixels per metre, the unit QImage stores.
ClipboardHelper::Resolution ClipboardHelper::bitmapResolution(double scaleFactor) {
    const double dpi = (scaleFactor > 1.0 ? scaleFactor : 1.0) * 72.0;
    return Resolution{dpi, int(std::round(dpi / 0.0254))};
}

std::optional<QByteArray> ClipboardHelper::bitmapPasteboardPayload(const QImage& image, double scaleFactor) {
    if (image.isNull())
        return std::nullopt;
    return encodeWithQt(image, "png", -1, bitmapResolution(scaleFactor).pixelsPerMeter);
}

void ClipboardHelper::addFileURLs(QMimeData& data, const QList<QUrl>& urls) {
    data.setUrls(urls);
    // GNOME's file managers paste files from this type; KDE and most others read text/uri-list.
    QByteArray copied("copy");
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    data.setData(gnomeCopiedFilesType, copied);
}

ScopedAccess ClipboardHelper::beginAccess(const QUrl& url) const {
    return m_deps.fileAccess ? m_deps.fileAccess->beginAccessingURL(url) : ScopedAccess{url, url, false};
}

// Takes ownership of `data`: QClipboard owns it after setMimeData, and without a clipboard it is
// deleted here. Callers must not touch it afterwards. One write can raise the counter twice, here
// and through the changed signal, so counts serve to detect a change, not to number the writes.
void ClipboardHelper::setClipboard(QMimeData* data) {
    ++m_changeCount;
    if (m_deps.clipboard)
        m_deps.clipboard->setMimeData(data, QClipboard::Clipboard);
    else
        delete data;
}

// Call it after setClipboard, so that the count stored is the one that write produced. The new set
// replaces the former one; paths are not gathered across writes.
void ClipboardHelper::record(const QList<QUrl>& urls) {
    QSet<QString> paths;
    for (const QUrl& url : urls)
        paths.insert(FileURL::localPath(url));
    QMutexLocker lock(&m_lock);
    m_lastWrite = std::make_pair(paths, m_changeCount.load());
}

// Both conditions must hold. If a write was recorded at count 5 and another application then
// copies something, the count becomes 6 and the answer is false even for a path in the set. The
// lock guards m_lastWrite against a record on another thread.
bool ClipboardHelper::isReferencedByGeneralPasteboard(const QUrl& fileURL) const {
    const qint64 now = m_changeCount.load();
    QMutexLocker lock(&m_lock);
    return m_lastWrite && m_lastWrite->second == now &&
           m_lastWrite->first.contains(FileURL::localPath(fileURL));
}

// Decoding and reading are independent: a file that cannot be decoded still yields its bytes, with
// `image` left unset. It uses no member, which lets copyImageOffMain run it on a worker thread.
ClipboardHelper::FileImage ClipboardHelper::readFileImage(const QString& path) {
    FileImage content;
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the PNG rendition made from this picture is
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        content.image = std::move(image);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        content.bytes = file.readAll();
    content.type = pasteboardImageType(path);
    return content;
}

// A JPEG goes on as the file URL, its own bytes as image/jpeg and a PNG rendition. A PNG whose
// bytes were read gets no rendition, because setData under the same type would replace those
// original bytes.
void ClipboardHelper::writeSingleImageItem(const QUrl& fileURL, const FileImage& content) {
    auto* data = new QMimeData;
    addFileURLs(*data, {fileURL});
    if (content.type && !content.bytes.isEmpty())
        data->setData(*content.type, content.bytes);
    // The picture for image targets, unless the file's own bytes already are PNG.
    if (content.image && !(content.type == pngType && !content.bytes.isEmpty())) {
        // A failed rendition is left out without an error; the file URL and the file's own bytes
        // still go on.
        if (const auto png = encodeWithQt(*content.image, "png", -1, content.image->dotsPerMeterX()))
            data->setData(pngType, *png);
    }
    // Taken before setClipboard, which gives the object away or deletes it.
    const QStringList types = data->formats();
    setClipboard(data);
    // A file whose bytes could not be read leaves an incomplete item: nothing is recorded for it.
    const bool complete = !(content.type && content.bytes.isEmpty());
    if (complete) {
        record({fileURL});
    } else {
        logWarning(
            DiagnosticLogCategory::clipboard, QStringLiteral("Clipboard image write incomplete"),
            LogContext{
                {QStringLiteral("file"), FileURL::lastPathComponent(FileURL::localPath(fileURL))},
                {QStringLiteral("writeObjects"), LogText::flag(true)},
                {QStringLiteral("representations"), LogText::flag(false)},
                {QStringLiteral("types"), types.isEmpty() ? QStringLiteral("none") : types.join(u',')}});
    }
}

// Does all its work on the calling thread, with access held until the write is done and ended on
// both ways out. A missing file leaves the clipboard as it was; one that cannot be decoded is
// still written, just without a picture.
void ClipboardHelper::copyImage(const QUrl& fileURL) {
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Copy image from file"), fileContext(fileURL));
    const ScopedAccess access = beginAccess(fileURL);
    const QString path = FileURL::localPath(fileURL);
    if (!QFileInfo(path).isFile()) {
        logErrorMessage(DiagnosticLogCategory::clipboard, QStringLiteral("File not found"),
                        fileContext(fileURL));
        access.stop();
        return;
    }
    const FileImage content = readFileImage(path);
    writeSingleImageItem(fileURL, content);
    if (!content.image)
        logWarning(DiagnosticLogCategory::clipboard, QStringLiteral("Image decode failed, file/data-only"),
                   fileContext(fileURL));
    access.stop();
}

// The URL is taken by value because the coroutine goes on after the caller's arguments may be
// gone. The helper itself must outlive the task, since its members are used after the await.
QCoro::Task<void> ClipboardHelper::copyImageOffMain(QUrl fileURL) {
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Copy image from file (off-main)"),
            fileContext(fileURL));
    const QString path = FileURL::localPath(fileURL);
    // Named futures: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<std::optional<FileImage>> reading = QtConcurrent::run([path]() -> std::optional<FileImage> {
        // Nothing is returned only when there is no regular file at the path; a failed decode or
        // read still returns a FileImage, so the two cases are logged differently.
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        return readFileImage(path);
    });
    const std::optional<FileImage> content = co_await reading;
    if (!content) {
        logErrorMessage(DiagnosticLogCategory::clipboard, QStringLiteral("File not found"),
                        fileContext(fileURL));
        co_return;
    }
    const ScopedAccess access = beginAccess(fileURL);
    writeSingleImageItem(fileURL, *content);
    if (!content->image)
        logWarning(DiagnosticLogCategory::clipboard, QStringLiteral("Image decode failed, file/data-only"),
                   fileContext(fileURL));
    access.stop();
}

ImageFormatOption ClipboardHelper::currentFormat() const {
    return m_deps.defaults ? storedImageFormatOption(*m_deps.defaults) : ImageFormatOption::png;
}

// Returns nothing for a null image or a failed encode. JPEG and PNG carry the resolution of the
// image's scale: a ratio of 2 gives 144 DPI, or 5669 dots per metre. The WebP encoder is given
// only the picture and a quality.
std::optional<QByteArray> ClipboardHelper::encodeRendered(const QImage& image, ImageFormatOption format) {
    if (image.isNull())
        return std::nullopt;
    switch (format) {
    case ImageFormatOption::webp:
        return WebPEncoderService::encode(image, 0.85);
    case ImageFormatOption::jpeg:
    case ImageFormatOption::png: {
        // 72 DPI per point of the image's scale, at least 72.
        const double scale = std::max(1.0, image.devicePixelRatio());
        const int dotsPerMeter = int(std::round(72.0 * scale / 0.0254));
        if (format == ImageFormatOption::jpeg)
            return encodeWithQt(image, "jpeg", 90, dotsPerMeter);
        // The threaded writer the captures use: a 4K edit reaches the clipboard in a fraction of Qt's time.
        if (PngEncoding::supportsFormat(image.format())) {
            PngEncoding::Options options;
            options.dotsPerMeter = dotsPerMeter;
            return PngEncoding::encode(image, options);
        }
        // Pixel formats the threaded writer does not support go through Qt's own PNG writer.
        return encodeWithQt(image, "png", -1, dotsPerMeter);
    }
    }
    return std::nullopt;
}

// Encodes, writes a temporary file, then puts file and picture on as one item. The clipboard is
// changed only at the end or by the fallback, so a failed step does not leave a half-built item
// there.
void ClipboardHelper::copyImage(const QImage& image, std::optional<ImageFormatOption> format) {
    const ImageFormatOption chosen = format.value_or(currentFormat());
    const LogContext formatContext{{QStringLiteral("format"), toRaw(chosen)}};
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Copy rendered image"), formatContext);

    // Offers the bare picture with no file behind it. Nothing is recorded, and the raised count
    // ends an earlier record, so no file is reported as referenced.
    const auto fallback = [&] {
        auto* data = new QMimeData;
        data->setImageData(image);
        setClipboard(data);
    };
    const auto encoded = encodeRendered(image, chosen);
    if (!encoded) {
        logErrorMessage(DiagnosticLogCategory::clipboard, QStringLiteral("Image encode failed"),
                        formatContext);
        fallback();
        return;
    }

    const QString folder = m_deps.temporaryCaptureDirectory ? m_deps.temporaryCaptureDirectory() : QString();
    // The UUID gives each copy its own file, so a new copy does not overwrite one that an earlier
    // paste may still be reading.
    const QString path = QDir(folder).filePath(QStringLiteral("ZuriVedizoduvu_clipboard_") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QLatin1Char('.') + fileExtension(chosen));
    std::expected<void, FileOperationError> written;
    // An empty folder is refused first, because QDir takes an empty path as the current directory.
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        written = std::unexpected(
            FileOperationError{FileOperationError::Code::NotFound,
                               QStringLiteral("The temporary captures folder cannot be created")});
    else
        written = FileOperations::writeAtomically(path, *encoded);
    if (!written) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::clipboard,
            DiagnosticError{
                QStringLiteral("FileOperations"), qint64(written.error().code), written.error().message, {}},
            QStringLiteral("Temp file write failed"));
        fallback();
        return;
    }
    // The encoded bytes in memory are used directly, without reading the file back. The type
    // follows from the extension just chosen: "jpg" gives image/jpeg.
    writeSingleImageItem(QUrl::fromLocalFile(path), FileImage{image, *encoded, pasteboardImageType(path)});
}

void ClipboardHelper::copyMediaFile(const QUrl& fileURL) {
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Copy media file"), fileContext(fileURL));
    const ScopedAccess access = beginAccess(fileURL);
    const QString path = FileURL::localPath(fileURL);
    // Existence is enough here, so a directory passes too, unlike in copyImage, which wants a
    // regular file.
    if (!QFileInfo::exists(path)) {
        logErrorMessage(DiagnosticLogCategory::clipboard, QStringLiteral("Media file not found"),
                        fileContext(fileURL));
        access.stop();
        return;
    }
    auto* data = new QMimeData;
    addFileURLs(*data, {fileURL});
    // Targets that take only text get the plain local path.
    data->setText(path);
    setClipboard(data);
    record({fileURL});

    // Reads the clipboard back just for the log: no URLs found turns the entry into a warning, but
    // neither the write nor the record is undone.
    const QMimeData* current = m_deps.clipboard ? m_deps.clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    const qsizetype readback = current ? current->urls().size() : 0;
    const QStringList types = current ? current->formats() : QStringList();
    const QString typeList = types.isEmpty() ? QStringLiteral("none") : types.join(u',');
    DiagnosticLogger::shared().log(readback > 0 ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning,
                                   DiagnosticLogCategory::clipboard,
                                   QStringLiteral("Media file URL written to clipboard"),
                                   LogContext{{QStringLiteral("file"), FileURL::lastPathComponent(path)},
                                              {QStringLiteral("writeObjects"), LogText::flag(true)},
                                              {QStringLiteral("readbackCount"), QString::number(readback)},
                                              {QStringLiteral("types"), typeList},
                                              {QStringLiteral("itemTypes"), typeList}});
    access.stop();
}

// An empty list leaves both the clipboard and the last record untouched. The URLs are not checked
// for existence.
void ClipboardHelper::copyFileURLs(const QList<QUrl>& urls) {
    if (urls.isEmpty())
        return;
    auto* data = new QMimeData;
    addFileURLs(*data, urls);
    setClipboard(data);
    record(urls);
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Copy file URLs"),
            LogContext{{QStringLiteral("count"), QString::number(urls.size())}});
}

// The arguments are by value, so they stay valid across the await, and the worker's copy of the
// image shares its pixels. The helper must outlive the task. A failed encode returns false and
// leaves the clipboard alone.
QCoro::Task<bool> ClipboardHelper::copyBitmap(QImage image, double scaleFactor) {
    QFuture<std::optional<QByteArray>> encoding =
        QtConcurrent::run([image, scaleFactor] { return bitmapPasteboardPayload(image, scaleFactor); });
    const auto png = co_await encoding;
    if (!png) {
        logErrorMessage(
            DiagnosticLogCategory::clipboard, QStringLiteral("Bitmap clipboard encode failed"),
            LogContext{{QStringLiteral("pixels"), QString::number(image.width()) + QLatin1Char('x') +
                                                      QString::number(image.height())}});
        co_return false;
    }
    // Only PNG bytes go on, with no file, so there is nothing to record; the raised count ends an
    // earlier record.
    auto* data = new QMimeData;
    data->setData(pngType, *png);
    setClipboard(data);
    const bool written = m_deps.clipboard != nullptr;
    DiagnosticLogger::shared().log(written ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning,
                                   DiagnosticLogCategory::clipboard,
                                   QStringLiteral("Bitmap written to clipboard"),
                                   LogContext{{QStringLiteral("written"), LogText::flag(written)},
                                              {QStringLiteral("pngBytes"), QString::number(png->size())}});
    co_return written;
}
