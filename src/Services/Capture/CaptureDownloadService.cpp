/*
 * Saves a screenshot either under a free name in the export folder or at a place picked in a save
 * panel. download() asks destination() for the target, derives the image format from its suffix,
 * and then lets the capture manager write it, going through replaceChosenFile() when the user
 * picked the file. The work runs as coroutines, so a UserDefaults passed by reference must outlive
 * the whole operation. One flag, shared by all calls on the service, keeps a second panel from
 * opening while one is up.
 */
#include "CaptureDownloadService.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "ScreenCaptureManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Extensions/DialogAnswer.h"
#include "Shared/Extensions/FileURL.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

namespace {

// The panel falls back to the working folder when told to open a folder that is not there, and
// the export folder may not exist before the first capture: it is made now, as a save into it
// would, and when that fails the panel opens in its nearest existing parent.
QUrl existingFolder(const QUrl& folder) {
    QString path = QDir::cleanPath(FileURL::localPath(folder));
    // mkpath also succeeds when the folder already exists, so the walk below runs only when it
    // could not be made.
    if (QDir().mkpath(path))
        return folder;
    // With only /a present, /a/b/c is tried, then /a/b, and /a is returned.
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this stop the loop would never end if no folder were
        // found.
        if (parent == path)
            break;
        path = parent;
    }
    return QUrl::fromLocalFile(path);
}

} // namespace

// An empty savePanel or showErrorToast gets the live version, so a caller can replace either one.
// The file access and capture managers get no such default and must be supplied.
CaptureDownloadService::CaptureDownloadService(Dependencies deps) : m_deps(std::move(deps)) {
    if (!m_deps.savePanel)
        m_deps.savePanel = &CaptureDownloadService::openFileDialog;
    if (!m_deps.showErrorToast)
        m_deps.showErrorToast = [](const QString& message) {
            AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter,
                                           AppToastManager::errorSeconds, AppToastVariant::regular,
                                           AppToastIconMode::symbol);
        };
}

CaptureDownloadService& CaptureDownloadService::shared() {
    static CaptureDownloadService instance(
        Dependencies{&ScreenCaptureManager::shared(), &SandboxFileAccessManager::shared(), {}, {}});
    return instance;
}

// Ignores case. An unknown extension gives a null string, which destination() leaves out of the
// panel's filters.
QString CaptureDownloadService::contentType(const QString& ext) {
    const QString e = ext.toLower();
    if (e == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (e == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (e == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (e == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (e == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    return {};
}

// The suffix wins over the requested format: shot.jpg with a PNG request becomes JPEG at 0.9,
// while a JPEG request keeps its own settings. Any other suffix, or none, keeps the fallback.
ImageFormat CaptureDownloadService::imageFormat(const QString& fileExtension, const ImageFormat& fallback) {
    const QString e = fileExtension.toLower();
    if (e == QLatin1String("png"))
        return ImageFormat::png();
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg"))
        return fallback.kind() == ImageFormat::Kind::jpeg ? fallback : ImageFormat::jpeg(0.9);
    if (e == QLatin1String("webp"))
        return ImageFormat::webp();
    return fallback;
}

// A remembered folder that has since been removed counts as none, so the panel starts from the
// export folder again.
std::optional<QUrl> CaptureDownloadService::lastDirectory(const UserDefaults& defaults) {
    const QString path = defaults.string(lastDirectoryPathKey);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

// Drops the chosenInPanel flag, so a caller cannot tell a fresh name from a picked file that may
// already exist.
QCoro::Task<std::optional<QUrl>> CaptureDownloadService::destinationURL(QString suggestedBaseName,
                                                                        QString fileExtension,
                                                                        QStringList allowedContentTypes,
                                                                        UserDefaults& defaults) {
    auto choosing = destination(suggestedBaseName, fileExtension, allowedContentTypes, defaults);
    const auto chosen = co_await choosing;
    co_return chosen ? std::optional<QUrl>(chosen->url) : std::nullopt;
}

// The strings are taken by value because they are used across a suspension. The result records
// whether the user picked the file, which decides in download() between replacing it and saving
// under a free name.
QCoro::Task<std::optional<CaptureDownloadService::Destination>>
CaptureDownloadService::destination(QString suggestedBaseName, QString fileExtension,
                                    QStringList allowedContentTypes, UserDefaults& defaults,
                                    Location location) {
    const QUrl exportFolder = m_deps.fileAccess->resolvedExportDirectoryURL();
    // Absent or not a Boolean asks.
    const QVariant asks = defaults.object(asksForLocationKey);
    if (location == Location::exportFolder || (asks.typeId() == QMetaType::Bool && !asks.toBool()))
        co_return Destination{
            CaptureOutputNaming::makeUniqueFileURL(exportFolder, suggestedBaseName, fileExtension), false};
    // A second request while a panel is open ends at once with no destination, which download()
    // reports as cancelled.
    if (m_isPresentingSavePanel)
        co_return std::nullopt;

    // Set before the first suspension, so a call arriving while the panel is open already sees it.
    m_isPresentingSavePanel = true;
    SavePanelRequest request;
    // The file's own type goes first and is skipped in the loop: webp with the list png, jpeg,
    // webp gives webp, png, jpeg.
    const QString own = contentType(fileExtension);
    if (!own.isEmpty())
        request.allowedContentTypes.append(own);
    for (const QString& type : allowedContentTypes)
        if (type != own)
            request.allowedContentTypes.append(type);
    const std::optional<QUrl> remembered = lastDirectory(defaults);
    // The export folder is created only when no remembered folder is usable.
    request.startingDirectory = remembered ? *remembered : existingFolder(exportFolder);
    // fileName() drops any folder part, so a base name of trip/day1 is proposed as day1.png and
    // stays in the starting folder.
    request.proposedName = QFileInfo(suggestedBaseName).fileName() + u'.' + fileExtension;
    request.fileExtension = fileExtension;
    auto asking = m_deps.savePanel(request);
    const std::optional<QUrl> chosen = co_await asking;
    m_isPresentingSavePanel = false;
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    // Only a completed choice updates the remembered folder; cancelling leaves it as it was.
    defaults.set(lastDirectoryPathKey, QFileInfo(FileURL::localPath(*chosen)).absolutePath());
    co_return Destination{*chosen, true};
}

QCoro::Task<std::optional<QUrl>> CaptureDownloadService::openFileDialog(SavePanelRequest request) {
    // Our own screen-covering overlays bypass the window manager, so they would stay above the
    // panel, and with the panel modal the user would have nothing left to click: they step aside
    // while it is open and come back afterwards.
    QList<QPointer<QWidget>> covering;
    // Held through QPointer because an overlay may be deleted while the panel is open; the restore
    // step then skips it.
    for (QWidget* window : WindowSystem::shownOverlays()) {
        covering.append(window);
        window->hide();
    }
    // Runs when the coroutine frame goes away, whether it finished or was destroyed while waiting.
    // The list is declared before the guard and so outlives it, which the capture by reference
    // needs.
    const auto restore = qScopeGuard([&covering] {
        for (const QPointer<QWidget>& window : covering)
            if (window)
                window->show();
    });
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Above the overlays the download comes from.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->setDirectory(FileURL::localPath(request.startingDirectory));
    dialog->setMimeTypeFilters(request.allowedContentTypes);
    // Added when the user types a name without an extension, so download() still finds a suffix to
    // choose the format by.
    dialog->setDefaultSuffix(request.fileExtension);
    dialog->selectFile(request.proposedName);
    // The panel's own overwrite question has to stay on: replaceChosenFile() replaces an existing
    // file without asking again.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    // Read as it answers: it deletes itself after.
    auto chosen = std::make_shared<std::optional<QUrl>>();
    // Connected before the wait is set up: Qt calls slots in connection order, so the choice is
    // stored before any later handler of this signal runs. The shared pointer keeps the result
    // readable after the dialog is gone.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QList<QUrl> urls = dialog->selectedUrls();
        if (result == QDialog::Accepted && !urls.isEmpty())
            *chosen = urls.first();
    });
    // open() returns at once, unlike exec(), so the wait happens in the co_await below without a
    // nested event loop.
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    DialogAnswer answered(dialog);
    co_await answered;
    co_return *chosen;
}

QCoro::Task<CaptureDownloadOutcome>
CaptureDownloadService::download(QImage image, double scaleFactor, ImageFormat format, CaptureContext context,
                                 UserDefaults& defaults, Location location) {
    const QString baseName = CaptureOutputNaming::resolveBaseName(
        std::nullopt, CaptureOutputKind::screenshot, QDateTime::currentDateTime(), context, defaults);
    auto choosing =
        destination(baseName, format.fileExtension(),
                    {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp")},
                    defaults, location);
    const auto chosen = co_await choosing;
    if (!chosen)
        co_return CaptureDownloadOutcome::cancelled();
    const QFileInfo target(FileURL::localPath(chosen->url));
    // Taken from the final name, since the user may have changed the extension in the panel.
    const ImageFormat fileFormat = imageFormat(target.suffix(), format);

    CaptureResult result;
    if (chosen->chosenInPanel) {
        auto replacing = replaceChosenFile(image, chosen->url, fileFormat, scaleFactor, context);
        result = co_await replacing;
    } else {
        // A free name in the export folder: the manager reserves it, so a file that appeared
        // meanwhile only moves the new one to the next suffix.
        auto saving = m_deps.captureManager->saveProcessedImage(
            image, QUrl::fromLocalFile(target.absolutePath()), target.completeBaseName(), fileFormat,
            scaleFactor, true, context);
        result = co_await saving;
    }
    // The manager's URL is reported, not the requested one, because the saved name may have
    // received another suffix.
    if (result.kind() == CaptureResult::Kind::success)
        co_return CaptureDownloadOutcome::saved(result.url());
    if (result.kind() == CaptureResult::Kind::failure)
        co_return fail(*result.error());
    // A result that is neither success nor failure carries no error to pass on, so it is reported
    // as a general write failure.
    co_return fail(CaptureError::saveFailed(L10n::ScreenCapture::failedToWriteImageToDisk()));
}

// The chosen file is replaced only by a written and verified one: the image goes to a fresh name
// beside it first and is then renamed over it, so a failed save leaves the old file as it was.
QCoro::Task<CaptureResult> CaptureDownloadService::replaceChosenFile(QImage image, QUrl destination,
                                                                     ImageFormat format, double scaleFactor,
                                                                     CaptureContext context) {
    const QFileInfo target(FileURL::localPath(destination));
    // For shot.png this gives shot-download- followed by 12 hex digits. Staying in the target's
    // folder keeps both names on one file system, which a rename needs.
    const QString temporaryName = target.completeBaseName() + QStringLiteral("-download-") +
                                  QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto saving =
        m_deps.captureManager->saveProcessedImage(image, QUrl::fromLocalFile(target.absolutePath()),
                                                  temporaryName, format, scaleFactor, false, context);
    const CaptureResult written = co_await saving;
    if (written.kind() != CaptureResult::Kind::success)
        co_return written;
    const QString temporaryPath = FileURL::localPath(written.url());
    const auto replaced = FileOperations::replaceWith(temporaryPath, target.absoluteFilePath());
    if (!replaced) {
        // The target was not replaced, so the finished temporary file would otherwise be left
        // beside it.
        QFile::remove(temporaryPath);
        co_return CaptureResult::failure(CaptureError::saveFailed(replaced.error().message));
    }
    const QUrl finalURL = QUrl::fromLocalFile(target.absoluteFilePath());
    // Announced only now and under the final name, since the temporary path no longer exists after
    // the replacement.
    m_deps.captureManager->announceCapture(finalURL);
    co_return CaptureResult::success(finalURL);
}

// The shared end of failed downloads: the same error is logged, shown to the user and returned. A
// cancelled download does not come through here and so shows no toast.
CaptureDownloadOutcome CaptureDownloadService::fail(const CaptureError& error) {
    logErrorMessage(DiagnosticLogCategory::capture,
                    QStringLiteral("Download failed: ") + error.localizedDescription());
    m_deps.showErrorToast(error.localizedDescription());
    return CaptureDownloadOutcome::failed(error);
}
