// The controller's flows that send the edit elsewhere: copy, cloud uploads, drag-out, share, and
// the window actions of the bottom bar (pin, add images, delete).

#include "AnnotateEditorServices.h"
#include "AnnotateWindowController.h"
#include "AnnotateWindowEventRouter.h"
#include "Features/Annotate/AnnotateMainView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Cloud/CloudObjectCleanup.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/ImageFitting.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/AnnotateSettings.h"
#include "Shared/Models/QuickAccessCloudUploading.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>

namespace {

// Applies to uploads started from the bottom bar. One that ends after 250 ms holds the finished
// progress line for another 350 ms, so that a fast upload does not just flicker; one that took 600
// ms or more gets no pause.
constexpr int uploadMinimumVisibleMs = 600;
constexpr int uploadCloseDelayMs = 150;

// A shared mark, not just a name: writeUploadRender makes its folders with this prefix and
// removeTemporaryRender recognises them by it before removing a folder. Both must go on using the
// same function.
QString uploadFolderPrefix() {
    return QStringLiteral("zurivedizoduvu-upload-");
}

QString sharingFileName(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

// The "[AnnotateDrag]" lines go to standard output, not the log.
void printDragLine(const char* text) {
    std::fprintf(stdout, "[AnnotateDrag] %s\n", text);
    // Standard output is often block-buffered when piped, so each line is flushed to appear while
    // the drag is still going on.
    std::fflush(stdout);
}

} // namespace

// ---- Copy and cloud ----

bool AnnotateWindowController::requiresCloudOverwriteConfirmation() const {
    // An upload alone is not enough: it must also differ from the edit, through changes that need
    // rendering or through a stale mark. A current upload can be copied as a link with no
    // question.
    return m_state->cloudURL() && (m_state->requiresRenderedOutputForSharing() || m_state->isCloudStale());
}

// The callers use this to keep a combined image from being written over one of the files it was
// built from. Such an edit leaves as pixels or as a temporary render.
bool AnnotateWindowController::protectsSourceFromImplicitCombineWrite() const {
    return m_state->combine().protectsSourceFiles();
}

void AnnotateWindowController::showCloudOverwriteAlert(AnnotateEditorDialogs::CloudOverwriteContext context,
                                                       const std::function<void()>& onOverwrite) {
    // With no window to attach the question to, the overwrite goes ahead as if confirmed. Callers
    // therefore have to be ready for onOverwrite to run before this method returns.
    if (!m_window) {
        onOverwrite();
        return;
    }
    QPointer<AnnotateWindowController> self(this);
    m_services.dialogs().askCloudOverwrite(m_window, context,
                                           throughDoor([self, onOverwrite](bool overwrite) {
                                               if (self && overwrite)
                                                   onOverwrite();
                                           }));
}

void AnnotateWindowController::performCopy() {
    if (!m_state->sourceImage() || m_isCloudUploading)
        return;
    // A combined image skips the overwrite question, because executeCopy then puts its pixels on
    // the clipboard and returns before any link or file is involved.
    if (protectsSourceFromImplicitCombineWrite()) {
        executeCopy();
        return;
    }
    if (requiresCloudOverwriteConfirmation()) {
        showCloudOverwriteAlert(AnnotateEditorDialogs::CloudOverwriteContext::save,
                                [this] { performCloudReUploadCopyAndClose(); });
        return;
    }
    executeCopy();
}

void AnnotateWindowController::executeCopy() {
    if (!m_state->sourceImage())
        return;
    // Rendered before the branches, as both may need the pixels and the editor is closed further
    // down.
    const std::optional<QImage> image = m_services.render(*m_state);
    if (protectsSourceFromImplicitCombineWrite()) {
        if (image) {
            m_services.copyImageToClipboard(*image);
            m_services.playSound(QStringLiteral("Pop"));
        }
        forceClose();
        return;
    }
    // An uploaded image whose upload is current copies its link, not its pixels.
    if (const auto link = m_state->cloudURL()) {
        // The fully encoded form keeps spaces and special characters percent-encoded, so the link
        // survives being pasted as plain text.
        m_services.copyTextToClipboard(link->toString(QUrl::FullyEncoded));
        m_services.playSound(QStringLiteral("Pop"));
    } else if (image) {
        m_services.copyImageToClipboard(*image);
        m_services.playSound(QStringLiteral("Pop"));
    }
    const auto source = m_state->sourceURL();
    // An unchanged document is already what the file holds: nothing is rewritten.
    const bool changed = m_state->requiresRenderedOutputForSharing();
    const bool writes =
        sourceWriteOutcome(AnnotateSourceWriting::Road::copy) == AnnotateSourceWriting::Outcome::writeInPlace;
    const auto session = makeSessionData();
    // Without a source there is no file the session could belong to, so the document is neither
    // marked as saved nor cached.
    if (source) {
        m_state->document().markAsSaved();
        saveSessionCache(session);
    }
    std::optional<quint64> generation;
    // A number is drawn only when the edit changed and may be written in place, since otherwise no
    // background save follows to use it.
    if (m_quickAccessItemId && changed && writes)
        generation = m_services.nextThumbnailGeneration(*m_quickAccessItemId);
    // Has to come before forceClose, as the background save renders from this snapshot and not
    // from the editor.
    auto snapshot = m_state->makeRenderSnapshot();
    forceClose();
    if (!image || !source || !changed || !writes)
        return;
    // The background save refreshes the card and reports a failed write as every save does; the
    // clipboard was filled above and is left alone.
    [[maybe_unused]] auto task = saveInBackground(m_services, m_cache, std::move(snapshot),
                                                  m_quickAccessItemId, generation, *source, session, false);
}

// Serves the upload flows, where the image is already rendered: the card gets the small picture
// and the full one together. It does nothing without a card or when the render failed.
void AnnotateWindowController::updateCardThumbnail(const std::optional<QImage>& image) {
    if (!m_quickAccessItemId || !image)
        return;
    m_services.updateItemThumbnail(*m_quickAccessItemId, fittedInSquare(*image, 200, SideRounding::truncate),
                                   *image, std::nullopt);
}

// Meant to follow a successful write of the same edit, since it stores the session both in the
// card's cache and, if the file qualifies, beside the file. The session must come from the latest
// makeSessionData call, whose time saveSessionCache logs.
void AnnotateWindowController::persistCommittedSession(const std::optional<AnnotationSessionData>& session,
                                                       const QUrl& url) {
    if (!session)
        return;
    saveSessionCache(session);
    if (m_services.shouldPersist(url))
        m_services.persistSession(*session, url);
}

void AnnotateWindowController::showErrorBanner(const QString& message) {
    if (m_mainView && m_mainView->canvas())
        m_mainView->canvas()->showError(message);
}

// The same calls lock and unlock, so a control added to the lock is also released by it. Each path
// of uploadAndClose that keeps the editor open must call this with false, or the editor stays
// unusable.
void AnnotateWindowController::lockForUpload(bool locked) {
    // Nothing typed while the upload runs could be kept: the editor closes when it ends.
    m_isCloudUploading = locked;
    if (m_unsavedEntry)
        m_unsavedEntry->setBusy(locked);
    if (m_window)
        m_window->setInputLocked(locked);
    if (m_mainView) {
        for (QWidget* row :
             {m_mainView->toolbarRow(), m_mainView->quickPropertiesRow(), m_mainView->sidebarRow()})
            row->setEnabled(!locked);
        m_mainView->canvas()->setEnabled(!locked);
        if (AnnotateBottomBarView* bar = m_mainView->bottomBarView()) {
            bar->setCloudUploading(locked);
            // Direct children are enough, because Qt disables a widget's descendants along with
            // it. The progress line is left out so that it keeps its enabled look while it shows
            // the upload.
            for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child != bar->progressLine())
                    child->setEnabled(!locked);
        }
    }
}

void AnnotateWindowController::performCloudReUploadAndClose() {
    startReUpload(UploadOrigin::save);
}

void AnnotateWindowController::performCloudReUploadCopyAndClose() {
    startReUpload(UploadOrigin::copy);
}

// Common road of save and copy once the overwrite is confirmed. The origin changes nothing about
// the file that goes up; it decides what uploadAndClose does when the upload fails.
void AnnotateWindowController::startReUpload(UploadOrigin origin) {
    const auto source = m_state->sourceURL();
    if (!source || m_isCloudUploading)
        return;
    // Session and pixels are taken together, before the editor is locked, so the stored session
    // describes the same edit as the picture.
    const auto session = makeSessionData();
    const std::optional<QImage> image = m_services.render(*m_state);
    QUrl file = *source;
    bool temporary = false;
    if (sourceWriteOutcome(AnnotateSourceWriting::Road::reUpload) ==
        AnnotateSourceWriting::Outcome::writeInPlace) {
        // The local save comes first, so the uploaded file holds the edit.
        if (image && m_services.writeImage(*image, *source))
            persistCommittedSession(session, *source);
    } else {
        // A source the editor cannot write stays as it is; the edit goes up as a render of its own.
        const auto rendered = image ? writeUploadRender(*image, *source) : std::nullopt;
        // Returns before the lock, so the editor stays usable with its edit and the banner tells
        // why nothing was sent.
        if (!rendered) {
            showErrorBanner(L10n::AnnotateUI::saveFailedMessage());
            return;
        }
        file = *rendered;
        temporary = true;
    }
    const QString mode = origin == UploadOrigin::save ? QStringLiteral("save") : QStringLiteral("copy");
    logInfo(
        DiagnosticLogCategory::cloud, QStringLiteral("Annotate cloud re-upload started"),
        LogContext{{QStringLiteral("fileName"), sharingFileName(*source)}, {QStringLiteral("mode"), mode}});
    lockForUpload(true);
    if (m_mainView && m_mainView->bottomBarView()) {
        // The line does not follow the bytes sent: it is put back to 0 and then heads for 0.8. For
        // a re-upload it gets no further, as the editor closes when the upload ends.
        m_mainView->bottomBarView()->setCloudUploadProgress(0, 0);
        m_mainView->bottomBarView()->setCloudUploadProgress(0.8, 400);
    }
    // The empty argument means there is no source left to write after the upload: that was dealt
    // with above, or the source has to stay as it is.
    [[maybe_unused]] auto task =
        uploadAndClose(origin, file, temporary, image, {}, QDateTime::currentDateTime());
}

void AnnotateWindowController::requestCloudUpload() {
    // The shortcut acts only where the button would be shown and enabled.
    if (!m_services.cloud().canUpload() || !m_services.cloudUploadActionEnabled() || m_isCloudUploading)
        return;
    if (AnnotateBottomBarView::cloudButtonState(*m_state) ==
        AnnotateBottomBarView::CloudButtonState::uploaded)
        return;
    const bool stale = m_state->requiresRenderedOutputForSharing() || m_state->isCloudStale();
    // Asks by key rather than by link, because the key is what uploadAndClose uses to delete the
    // object being replaced. A first upload has no key and starts without a question.
    if (m_state->cloudKey() && stale) {
        showCloudOverwriteAlert(AnnotateEditorDialogs::CloudOverwriteContext::reupload,
                                [this] { handleCloudUpload(); });
        return;
    }
    handleCloudUpload();
}

// Gives a single file in the shared render folder. The caller owns it: uploadAndClose removes it
// after the upload, while share leaves it for whoever opens or pastes it.
std::optional<QUrl> AnnotateWindowController::writeTemporaryRender(const QImage& image,
                                                                   const QString& prefix) {
    // Other users must not read what leaves the editor, and none of it outlives the instance.
    const auto path = SharedRenderFolder::reserveFile(prefix, QStringLiteral(".png"));
    if (!path) {
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Annotate temp render write failed"));
        return std::nullopt;
    }
    const QUrl url = QUrl::fromLocalFile(*path);
    if (!m_services.writeImage(image, url)) {
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Annotate temp render write failed"));
        // The path was reserved before the write, so a failed write must clear it away instead of
        // leaving an unusable file behind.
        QFile::remove(*path);
        return std::nullopt;
    }
    SharedRenderFolder::restrictToOwner(*path);
    return url;
}

std::optional<QUrl> AnnotateWindowController::writeUploadRender(const QImage& image, const QUrl& source) {
    // The source's name, in a folder of its own: the cloud object is named as the file it shows.
    const auto folder = SharedRenderFolder::makeSubfolder(uploadFolderPrefix());
    if (!folder) {
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Annotate temp render write failed"));
        return std::nullopt;
    }
    const QFileInfo info(source.toLocalFile());
    // The extension has to match what is really written. A writable "shot.jpg" keeps its name,
    // while a "shot.xyz" that cannot be written goes up as "shot.png".
    const QString name = AnnotateSourceWriting::writableFormat(source)
                             ? info.fileName()
                             : info.completeBaseName() + QStringLiteral(".png");
    const QUrl url = QUrl::fromLocalFile(QDir(*folder).filePath(name));
    if (!m_services.writeImage(image, url)) {
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Annotate temp render write failed"));
        // The folder was made for this one render, so it goes as a whole, with anything a failed
        // write left in it.
        QDir(*folder).removeRecursively();
        return std::nullopt;
    }
    SharedRenderFolder::restrictToOwner(url.toLocalFile());
    return url;
}

void AnnotateWindowController::removeTemporaryRender(const QUrl& file) {
    const QFileInfo info(file.toLocalFile());
    // Takes the results of both writers: a lone file from writeTemporaryRender, or one in its own
    // folder from writeUploadRender. The file goes first because rmdir removes only an empty
    // folder, and the prefix test keeps the shared parent out of it.
    QFile::remove(info.absoluteFilePath());
    // An upload render's own folder goes with it.
    if (info.dir().dirName().startsWith(uploadFolderPrefix()))
        QDir().rmdir(info.absolutePath());
}

void AnnotateWindowController::handleCloudUpload() {
    // These checks repeat those of requestCloudUpload because this also runs after a confirmation,
    // by which time an upload may have begun or the cloud settings may have changed.
    if (m_isCloudUploading)
        return;
    if (!m_services.cloud().canUpload()) {
        logWarning(DiagnosticLogCategory::cloud,
                   QStringLiteral("Annotate cloud upload skipped; cloud not configured"));
        if (m_window)
            m_services.dialogs().showCloudNotConfigured(m_window, throughDoor([] {}));
        return;
    }
    const auto source = m_state->sourceURL();
    const bool combined = protectsSourceFromImplicitCombineWrite();
    // A combined image may lack a source, as its render is what goes up. A single image without
    // one has no file to send and no name to send it under.
    if (!source && !combined) {
        logWarning(DiagnosticLogCategory::cloud,
                   QStringLiteral("Annotate cloud upload skipped; source URL missing"));
        return;
    }
    const auto session = makeSessionData();
    const std::optional<QImage> image = m_services.render(*m_state);
    QUrl file;
    bool temporary = false;
    // Stays empty unless the source is to be rewritten once the upload has succeeded. It carries
    // the session along, because the editor may be gone by then.
    std::optional<UploadedEdit> afterUpload;
    if (combined) {
        // A combined image has no file of its own: a temporary render goes up instead.
        const auto rendered =
            image ? writeTemporaryRender(*image, QStringLiteral("combined-")) : std::nullopt;
        if (!rendered) {
            logErrorMessage(DiagnosticLogCategory::cloud,
                            QStringLiteral("Annotate cloud upload skipped; temp render failed"));
            showErrorBanner(L10n::AnnotateUI::saveFailedMessage());
            return;
        }
        file = *rendered;
        temporary = true;
    } else if (!m_state->requiresRenderedOutputForSharing() || !image) {
        // The file already holds what the editor shows.
        file = *source;
    } else {
        // The edit goes up as a render of its own: nothing is written over the source before a
        // destination has taken the upload, and a source the editor cannot write is never rewritten.
        const auto rendered = writeUploadRender(*image, *source);
        if (!rendered) {
            showErrorBanner(L10n::AnnotateUI::saveFailedMessage());
            return;
        }
        file = *rendered;
        temporary = true;
        if (sourceWriteOutcome(AnnotateSourceWriting::Road::upload) ==
            AnnotateSourceWriting::Outcome::writeInPlace)
            afterUpload = UploadedEdit{*source, session};
    }
    // Locked before the coroutine starts, so a second request made while the upload is pending
    // stops at the m_isCloudUploading checks.
    lockForUpload(true);
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Annotate cloud upload started"),
            LogContext{{QStringLiteral("fileName"), sharingFileName(source.value_or(file))},
                       {QStringLiteral("hasOldCloudKey"),
                        m_state->cloudKey() ? QStringLiteral("true") : QStringLiteral("false")}});
    if (m_mainView && m_mainView->bottomBarView()) {
        m_mainView->bottomBarView()->setCloudUploadProgress(0, 0);
        m_mainView->bottomBarView()->setCloudUploadProgress(0.8, 400);
    }
    // The start time goes along so that uploadAndClose can work out how long the progress has been
    // visible.
    [[maybe_unused]] auto task = uploadAndClose(UploadOrigin::bar, file, temporary, image,
                                                std::move(afterUpload), QDateTime::currentDateTime());
}

QCoro::Task<void> AnnotateWindowController::uploadAndClose(UploadOrigin origin, QUrl file, bool isTemporary,
                                                           std::optional<QImage> image,
                                                           std::optional<UploadedEdit> afterUpload,
                                                           QDateTime started) {
    // The controller can be destroyed during any co_await below. After each of them, self is
    // checked before a member is touched.
    QPointer<AnnotateWindowController> self(this);
    // The editor closes itself once the upload has ended: its close road goes on until then.
    const EditorDoor::Hold road = EditorDoor::hold(m_window);
    // What the part after the upload needs, even without the editor, is copied here: the services
    // reference, the old key and the file name for the log. The services must outlive the upload.
    AnnotateEditorServices& services = m_services;
    const std::optional<QString> oldKey = m_state->cloudKey();
    const QString name = sharingFileName(m_state->sourceURL().value_or(file));
    // Empty for the bottom bar, so its log lines carry no mode; only the two re-uploads are told
    // apart by it.
    const std::optional<QString> mode =
        origin == UploadOrigin::bar
            ? std::nullopt
            : std::optional(origin == UploadOrigin::save ? QStringLiteral("save") : QStringLiteral("copy"));
    const auto context = [&] {
        LogContext c{{QStringLiteral("fileName"), name}};
        if (mode)
            c.insert(QStringLiteral("mode"), *mode);
        return c;
    };
    auto uploading = services.cloud().upload(file);
    const auto result = co_await uploading;
    // Done before the check on self and for failure as well as success, so a render does not stay
    // behind when the editor closes early.
    if (isTemporary)
        removeTemporaryRender(file);
    if (result && afterUpload && image) {
        // The destination took the edit: now the source gets it too, with its session.
        if (services.writeImage(*image, afterUpload->source) && afterUpload->session &&
            services.shouldPersist(afterUpload->source))
            services.persistSession(*afterUpload->session, afterUpload->source);
    }
    // The old object goes only after the new one is up, so after a failed upload the link already
    // handed out is not deleted. The cleanup is not awaited, so it does not hold back closing.
    if (result && oldKey) {
        [[maybe_unused]] auto cleanup =
            deleteReplacedCloudObject(services.cloud().deleteByKey(*oldKey),
                                      QStringLiteral("Annotate old cloud object cleanup failed"));
    }
    if (!self)
        co_return;
    AnnotateBottomBarView* bar = m_mainView ? m_mainView->bottomBarView() : nullptr;

    if (result) {
        m_state->setCloudURL(result->publicURL);
        m_state->setCloudKey(result->key);
        services.copyTextToClipboard(result->publicURL.toString(QUrl::FullyEncoded));
        if (origin == UploadOrigin::bar && bar) {
            bar->setCloudUploadProgress(1.0, 150);
            const qint64 shown = started.msecsTo(QDateTime::currentDateTime());
            if (shown < uploadMinimumVisibleMs) {
                // Waits for the remainder alone: with 250 ms already shown, 600 - 250 gives 350.
                // The editor can disappear in this pause, hence the new check.
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(uploadMinimumVisibleMs - shown));
                co_await pause;
                if (!self)
                    co_return;
            }
        }
        services.playSound(QStringLiteral("Pop"));
        // Marked only now, after the upload and the pause, so an editor that fails or goes away
        // earlier has not declared its edit saved.
        m_state->document().markAsSaved();
        m_state->setCloudStale(false);
        if (m_quickAccessItemId) {
            updateCardThumbnail(image);
            services.setCloudURL(*m_quickAccessItemId, result->publicURL, result->key);
        }
        logInfo(DiagnosticLogCategory::cloud,
                origin == UploadOrigin::bar ? QStringLiteral("Annotate cloud upload completed")
                                            : QStringLiteral("Annotate cloud re-upload completed"),
                context());
        if (origin == UploadOrigin::bar) {
            // Unlocked before the short pause, so the finished state is seen in a normal window
            // and not in a disabled one. A re-upload skips this and closes at once.
            lockForUpload(false);
            // This editor closes, never a window the user switched to meanwhile.
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(uploadCloseDelayMs));
            co_await pause;
            if (!self)
                co_return;
        }
        forceClose();
        co_return;
    }

    const QString& error = result.error();
    switch (origin) {
    case UploadOrigin::bar:
        // The only failure that keeps the editor open: nothing is marked as saved, the progress
        // goes back to 0 and the user can try again.
        lockForUpload(false);
        if (bar)
            bar->setCloudUploadProgress(0, 0);
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Annotate cloud upload failed"),
                        context());
        showErrorBanner(error);
        co_return;
    case UploadOrigin::save:
        logErrorMessage(DiagnosticLogCategory::cloud,
                        QStringLiteral("Annotate cloud re-upload failed; falling back to local save"),
                        context());
        // The local write belongs to startReUpload, ahead of the upload. What is left here is the
        // mark, the card's picture and the after-capture copy; the upload error is not shown, as
        // the editor closes.
        m_state->document().markAsSaved();
        updateCardThumbnail(image);
        if (const auto source = m_state->sourceURL())
            services.copyEditedCaptureIfEnabled(*source);
        break;
    case UploadOrigin::copy:
        logErrorMessage(DiagnosticLogCategory::cloud,
                        QStringLiteral("Annotate cloud re-upload failed; falling back to image clipboard"),
                        context());
        // The user asked for a copy and there is no new link to give, so the pixels go to the
        // clipboard instead.
        if (image)
            services.copyImageToClipboard(*image);
        m_state->document().markAsSaved();
        updateCardThumbnail(image);
        services.playSound(QStringLiteral("Pop"));
        break;
    }
    // Reached only by the failed re-uploads of save and copy; the bar's failure and every success
    // have returned above.
    lockForUpload(false);
    forceClose();
}

// ---- Drag-out ----

bool AnnotateWindowController::shouldCloseAfterDrag() const {
    return AnnotateSettings::closeAfterDrag.readExactly(m_services.defaults());
}

bool AnnotateWindowController::shouldBringForwardAfterDrag() const {
    return AnnotateSettings::bringForwardAfterDrag.readExactly(m_services.defaults());
}

void AnnotateWindowController::handleDragStarted() {
    if (!m_window)
        return;
    // Kept for restoreWindowAfterDrag, which puts the window back to this geometry if the editor
    // survives the drag.
    m_savedWindowFrame = m_window->geometry();
    // Out of the way of a drop target under it, but still mapped: unmapping the source window can
    // end an XDND drag, and a window mapped again comes back on top.
    m_window->lower();
    printDragLine("Window hidden for drag session");
}

void AnnotateWindowController::handleDragEnded(bool success) {
    const auto action =
        AnnotateDragCompletionPolicy::action(success, shouldCloseAfterDrag(), shouldBringForwardAfterDrag());
    if (action.kind == AnnotateDragCompletionAction::Kind::closeEditor) {
        // The commit comes before forceClose because it reads the live document. The card goes
        // last, since the commit still needs its id for the cache and the thumbnail.
        commitDragSuccessChangesIfNeeded();
        forceClose();
        if (m_quickAccessItemId)
            m_services.dismissCard(*m_quickAccessItemId);
        printDragLine("Drag succeeded \u2014 window + QA card dismissed");
    } else {
        restoreWindowAfterDrag(action.presentation);
        printDragLine(success ? "Drag succeeded \u2014 editor preserved"
                              : "Drag cancelled \u2014 window restored");
    }
    // Dropped after each drag, whatever its outcome, so that a later restore cannot use the frame
    // of an earlier drag.
    m_savedWindowFrame.reset();
}

void AnnotateWindowController::restoreWindowAfterDrag(AnnotateDragRestorePresentation presentation) {
    if (!m_window)
        return;
    // Geometry is set before the window is raised or lowered, so it does not come forward in one
    // place and then jump to another.
    if (m_savedWindowFrame)
        m_window->setGeometry(*m_savedWindowFrame);
    if (presentation == AnnotateDragRestorePresentation::bringToFront) {
        m_window->raise();
        m_window->activateWindow();
        WindowSystem::requestActivation(m_window);
    } else {
        // The window was already lowered when the drag began; lowering it again keeps it behind
        // when the user does not want it brought forward.
        m_window->lower();
    }
}

void AnnotateWindowController::commitDragSuccessChangesIfNeeded() {
    const auto source = m_state->sourceURL();
    // In these three cases the source is not written: the edit needs no rendering, it is a
    // combined image, or the file cannot be written in place. The document is still marked as
    // saved, as the drop has delivered the result.
    if (!m_state->requiresRenderedOutputForSharing() || protectsSourceFromImplicitCombineWrite() ||
        sourceWriteOutcome(AnnotateSourceWriting::Road::dragOut) !=
            AnnotateSourceWriting::Outcome::writeInPlace) {
        m_state->document().markAsSaved();
        return;
    }
    auto snapshot = m_state->makeRenderSnapshot();
    if (!snapshot) {
        logErrorMessage(DiagnosticLogCategory::annotate,
                        QStringLiteral("Annotate drag success save skipped; render returned nil"),
                        LogContext{{QStringLiteral("fileName"), sharingFileName(*source)}});
        m_state->document().markAsSaved();
        return;
    }
    // The same order as in writeInPlace: session, mark, cache, then the background save. No canvas
    // grab is sent here, so the card changes once the render is ready.
    const auto session = makeSessionData();
    m_state->document().markAsSaved();
    saveSessionCache(session);
    std::optional<quint64> generation;
    if (m_quickAccessItemId)
        generation = m_services.nextThumbnailGeneration(*m_quickAccessItemId);
    // The background save renders, refreshes the card, writes, stores the sidecar and runs the
    // after-capture copy, and reports a failed write.
    [[maybe_unused]] auto task = saveInBackground(m_services, m_cache, std::move(snapshot),
                                                  m_quickAccessItemId, generation, *source, session);
}

// ---- Pin, add images, delete, share ----

void AnnotateWindowController::togglePin() {
    if (!m_window)
        return;
    // Read once, so the window and the state are both set to the opposite of the same value.
    const bool pinned = m_state->isPinned();
    m_window->setRestingAbove(!pinned);
    m_state->setPinned(!pinned);
}

void AnnotateWindowController::performAddImages() {
    if (!m_window)
        return;
    QPointer<AnnotateWindowController> self(this);
    m_services.dialogs().runAddImagesPanel(m_window, throughDoor([self](const QList<QUrl>& urls) {
                                               if (self)
                                                   self->importImages(urls);
                                           }));
}

void AnnotateWindowController::importImages(const QList<QUrl>& urls) {
    // A file that does not load is skipped; the document places the others.
    for (const QUrl& url : urls)
        m_state->importImage(url);
}

void AnnotateWindowController::confirmAndDeleteImage() {
    const auto source = m_state->sourceURL();
    // A combined image is refused because its source is only one of its parts. During an upload
    // the file may be the one being sent, so it has to stay.
    if (!source || !m_window || m_isCloudUploading || m_state->combine().protectsSourceFiles())
        return;
    QPointer<AnnotateWindowController> self(this);
    // The lambda below captures this by value, which copies the URL itself, so the answer can come
    // after the local source is gone.
    const QUrl& url = *source;
    m_services.dialogs().askDeleteImage(m_window, sharingFileName(url),
                                        throughDoor([self, url](bool confirmed) {
                                            if (self && confirmed)
                                                self->deleteImage(url);
                                        }));
}

void AnnotateWindowController::deleteImage(const QUrl& source) {
    // The file goes first: its records are removed only once it is really in the trash.
    const auto trashed = m_services.moveToTrash(source.toLocalFile());
    // On failure nothing else is touched: the history, the session and the card still match the
    // file, and the editor stays open with the reason in the banner.
    if (!trashed) {
        logErrorMessage(DiagnosticLogCategory::annotate, QStringLiteral("Annotate delete failed; file kept"),
                        LogContext{{QStringLiteral("fileName"), sharingFileName(source)}});
        showErrorBanner(trashed.error());
        return;
    }
    m_services.removeHistoryRows(source.toLocalFile());
    m_services.deleteSession(source);
    if (m_quickAccessItemId)
        m_services.removeItem(*m_quickAccessItemId);
    // Closes without saving, since the file the edit belonged to is in the trash.
    forceClose();
}

void AnnotateWindowController::share(AnnotateShareAction action) {
    // Sharing works on a render of the current edit and leaves the editor as it is: the source is
    // not written, nothing is marked as saved and the window stays open.
    const std::optional<QImage> image = m_services.render(*m_state);
    if (!image)
        return;
    if (action == AnnotateShareAction::copyImage) {
        m_services.copyImageToClipboard(*image);
        m_services.playSound(QStringLiteral("Pop"));
        return;
    }
    // Not removed here, because the clipboard or the opened application reads the file after this
    // method has returned.
    const auto file = writeTemporaryRender(*image, QStringLiteral("shared-"));
    if (!file) {
        showErrorBanner(L10n::AnnotateUI::saveFailedMessage());
        return;
    }
    if (action == AnnotateShareAction::copyFile) {
        m_services.copyFilesToClipboard({*file});
        m_services.playSound(QStringLiteral("Pop"));
    } else if (!m_services.openInDefaultApplication(*file)) {
        showErrorBanner(L10n::AnnotateUI::saveFailedMessage());
    }
}
