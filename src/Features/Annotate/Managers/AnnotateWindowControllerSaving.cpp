// The controller's flows that write the edit: names, save, save and close, save as, the combine
// save, and the session kept beside the file.

#include "AnnotateWindowController.h"

#include "AnnotateEditorDialogs.h"
#include "AnnotateEditorServices.h"
#include "AnnotateWindow.h"
#include "AnnotateWindowEventRouter.h"
#include "Features/Annotate/AnnotateMainView.h"
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"
#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Features/Annotate/Models/CombineSaveAsEditPreference.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowCascade.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Extensions/ImageFitting.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/QuickAccessCloudUploading.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Bounds both card pictures a save can send: the quick canvas grab in captureCanvasThumbnail and
// the rendered image in saveInBackground. Keeping one bound for both means the card's picture does
// not change scale when the second replaces the first.
constexpr double thumbnailMaxSize = 200;

} // namespace

// The clock is a parameter, so the same input gives the same name. Combine mode is tested first: a
// combined image gets a timestamped name even when it has a source, and so never borrows the name
// of one of its parts.
QString AnnotateWindowController::generateFileName(const std::optional<QUrl>& source, bool isCombine,
                                                   const QDateTime& now) {
    if (isCombine)
        return QStringLiteral("combined-%1.png").arg(now.toString(u"yyyyMMdd-HHmmss"));
    if (!source)
        return L10n::AnnotateUI::defaultAnnotatedFileName();
    const QFileInfo info(source->toLocalFile());
    // A source the editor cannot write in its own format is proposed as PNG.
    const QString extension =
        AnnotateSourceWriting::writableFormat(*source) ? info.suffix() : QStringLiteral("png");
    // completeBaseName cuts only at the last dot, so a writable "shot.v2.jpg" becomes
    // "shot.v2_annotated.jpg", and the same name in a format that cannot be written becomes
    // "shot.v2_annotated.png".
    return info.completeBaseName() + QStringLiteral("_annotated.") + extension;
}

QString AnnotateWindowController::generateFileName() const {
    return generateFileName(m_state->sourceURL(), m_state->combine().isCombineMode(),
                            QDateTime::currentDateTime());
}

AnnotateSourceWriting::Outcome
AnnotateWindowController::sourceWriteOutcome(AnnotateSourceWriting::Road road) const {
    return AnnotateSourceWriting::outcome(road, m_state->sourceURL());
}

bool AnnotateWindowController::combineSaveNeedsDialog() const {
    if (!m_state->combine().isCombineMode())
        return false;
    // The dialog is skipped only when three things hold together: the preference is on, the
    // session did not start from a manual import, and there is a source to write to. Missing any
    // one of them, the user is asked.
    return !CombineSaveAsEditPreference::isEnabled(m_services.defaults()) ||
           m_state->combine().isManualImportSession() || !m_state->sourceURL();
}

void AnnotateWindowController::performSave() {
    // While an upload runs, uploadAndClose decides when the editor closes, so a save pressed
    // meanwhile is dropped rather than queued.
    if (!m_state->sourceImage() || m_isCloudUploading)
        return;
    performSaveAndClose();
}

void AnnotateWindowController::performSaveAndClose() {
    // Combine comes before the cloud test, because its dialog may end in a new file or in the
    // clipboard, and then no upload is to be replaced.
    if (combineSaveNeedsDialog()) {
        performCombineSave();
        return;
    }
    // An out-of-date upload is replaced, after a confirmation, instead of only writing locally; a
    // source the editor cannot write asks for a new file first.
    if (requiresCloudOverwriteConfirmation() && sourceWriteOutcome(AnnotateSourceWriting::Road::reUpload) ==
                                                    AnnotateSourceWriting::Outcome::writeInPlace) {
        // The lambda can hold a plain this: showCloudOverwriteAlert either runs it at once or
        // checks its own QPointer first.
        showCloudOverwriteAlert(AnnotateEditorDialogs::CloudOverwriteContext::save,
                                [this] { performCloudReUploadAndClose(); });
        return;
    }
    executeSave();
}

void AnnotateWindowController::performCombineSave() {
    if (!m_window)
        return;
    // The answer can arrive after the controller is gone, hence the QPointer. A choice other than
    // the two handled below does nothing and leaves the editor open.
    QPointer<AnnotateWindowController> self(this);
    m_services.dialogs().askCombineSave(
        m_window, throughDoor([self](AnnotateEditorDialogs::CombineSaveChoice choice) {
            if (!self)
                return;
            if (choice == AnnotateEditorDialogs::CombineSaveChoice::saveToFile)
                self->performSaveAs();
            else if (choice == AnnotateEditorDialogs::CombineSaveChoice::copyToClipboard)
                self->copyToClipboardAndClose();
        }));
}

// Ends a combine without touching a file: the document is not marked as saved and no session is
// stored. The sound is played only when an image reached the clipboard.
void AnnotateWindowController::copyToClipboardAndClose() {
    if (const auto image = m_services.render(*m_state)) {
        m_services.copyImageToClipboard(*image);
        m_services.playSound(QStringLiteral("Pop"));
    }
    forceClose();
}

// Although const, this records its duration in m_lastSnapshotMs, which saveSessionCache reads for
// its log line. Call the two as a pair, in this order, or the logged times belong to another
// snapshot. The result is empty when no make callback is set.
std::optional<AnnotationSessionData> AnnotateWindowController::makeSessionData() const {
    QElapsedTimer timer;
    timer.start();
    auto session = m_cache.make ? m_cache.make(*m_state, m_originalImageData) : std::nullopt;
    m_lastSnapshotMs = timer.elapsed();
    return session;
}

void AnnotateWindowController::saveSessionCache(const std::optional<AnnotationSessionData>& session) {
    // Only an editor opened from a card has an id to store the session under. Without one,
    // saveInBackground uses keepForFile and the file's URL instead, and only when the save fails.
    if (!m_quickAccessItemId || !session || !m_cache.save)
        return;
    QElapsedTimer timer;
    timer.start();
    // The snapshot was made just before, by makeSessionData.
    const qint64 snapshotMs = m_lastSnapshotMs;
    qint64 embeddedBytes = 0;
    for (const QByteArray& bytes : session->embeddedImageAssetsData)
        embeddedBytes += bytes.size();
    m_cache.save(*session, *m_quickAccessItemId);
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Session cache updated"),
             LogContext{
                 {QStringLiteral("itemId"), m_quickAccessItemId->toString(QUuid::WithoutBraces).toUpper()},
                 {QStringLiteral("annotations"), QString::number(session->annotations.size())},
                 {QStringLiteral("embeddedAssets"), QString::number(session->embeddedImageAssetsData.size())},
                 {QStringLiteral("embeddedBytes"), QString::number(embeddedBytes)},
                 {QStringLiteral("snapshotMs"), QString::number(snapshotMs)},
                 {QStringLiteral("totalMs"), QString::number(snapshotMs + timer.elapsed())}});
}

// Grabs what is on screen instead of rendering the document, so the card can change before the
// slower background render is done.
std::optional<QImage> AnnotateWindowController::captureCanvasThumbnail() const {
    if (!m_mainView)
        return std::nullopt;
    // What the canvas area shows: the image the canvas paints and the annotations over it.
    const QWidget* canvas = m_mainView->findChild<AnnotateCanvasDrawingView*>();
    // grab takes coordinates of the main view, so the canvas's own origin is mapped into it.
    // Without a drawing view the whole main view is taken.
    const QRect area =
        canvas ? QRect(canvas->mapTo(m_mainView, QPoint(0, 0)), canvas->size()) : m_mainView->rect();
    if (area.isEmpty())
        return std::nullopt;
    const QImage grabbed = m_mainView->grab(area).toImage();
    if (grabbed.isNull())
        return std::nullopt;
    return fittedInSquare(grabbed, thumbnailMaxSize, SideRounding::truncate);
}

void AnnotateWindowController::confirmTransparencyLoss(const QUrl& target,
                                                       const std::function<void()>& proceed) {
    const QString extension = QFileInfo(target.toLocalFile()).suffix().toLower();
    // JPEG has no alpha channel, so only a cutout going to a JPEG name needs the question. The
    // suffix was lowered above, so "PHOTO.JPG" counts too. In the other cases proceed runs before
    // this method returns; after a refusal it does not run at all.
    if (!m_state->imageTasks().isCutoutApplied() || (extension != u"jpg" && extension != u"jpeg")) {
        proceed();
        return;
    }
    m_services.dialogs().confirmJPEGFlattening(m_window, throughDoor([proceed](bool confirmed) {
                                                   if (confirmed)
                                                       proceed();
                                               }));
}

void AnnotateWindowController::executeSave() {
    const auto source = m_state->sourceURL();
    // Without a file, or over a file of a format the editor does not write, the user picks one.
    if (sourceWriteOutcome(AnnotateSourceWriting::Road::save) !=
        AnnotateSourceWriting::Outcome::writeInPlace) {
        performSaveAs();
        return;
    }
    // The write may have to wait for an answer, so the lambda keeps its own copy of the source and
    // checks that the controller still exists.
    QPointer<AnnotateWindowController> self(this);
    confirmTransparencyLoss(*source, [self, source] {
        if (self)
            self->writeInPlace(*source);
    });
}

void AnnotateWindowController::writeInPlace(const QUrl& source) {
    if (!m_state->document().hasUnsavedChanges()) {
        // Nothing to write: the file already holds this document.
        forceClose();
        return;
    }
    // The session, the render snapshot and the canvas grab all read the live editor, so they are
    // taken before forceClose. The background save gets these results and never goes back to the
    // state.
    const auto session = makeSessionData();
    m_state->document().markAsSaved();
    saveSessionCache(session);
    auto snapshot = m_state->makeRenderSnapshot();
    std::optional<quint64> generation;
    if (m_quickAccessItemId) {
        // The number is drawn now and travels with the background save, which passes it along with
        // the rendered picture. The canvas grab below goes out at once, without a number.
        generation = m_services.nextThumbnailGeneration(*m_quickAccessItemId);
        if (const auto thumbnail = captureCanvasThumbnail())
            m_services.updateItemThumbnail(*m_quickAccessItemId, *thumbnail, std::nullopt, std::nullopt);
    }
    forceClose();
    // Runs on after the controller is gone; it holds its own copies of everything it needs.
    [[maybe_unused]] auto task = saveInBackground(m_services, m_cache, std::move(snapshot),
                                                  m_quickAccessItemId, generation, source, session);
}

// Uses no member of the controller. The parameters taken by value live in the coroutine frame
// across each co_await, but services is a reference and has to outlive the whole save.
QCoro::Task<void> AnnotateWindowController::saveInBackground(
    AnnotateEditorServices& services, SessionCache cache, std::optional<AnnotateRenderSnapshot> snapshot,
    std::optional<QUuid> itemId, std::optional<quint64> generation, QUrl url,
    std::optional<AnnotationSessionData> session, bool runsAfterCaptureCopy) {
    // The window is gone already; a quit waits for the file.
    const AppTermination::Hold saving = AppTermination::shared().hold(QStringLiteral("annotation save"));
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    // Applies only without a card: with one, the callers have already put the session in the cache
    // through saveSessionCache. Capturing by reference works because the lambda lives in the same
    // coroutine frame as what it captures.
    const auto keepEdits = [&] {
        // The edits stay in memory so that reopening restores them.
        if (session && !itemId && cache.keepForFile)
            cache.keepForFile(*session, url);
    };
    if (!snapshot) {
        logErrorMessage(DiagnosticLogCategory::annotate,
                        QStringLiteral("Save-and-close skipped: no render snapshot"));
        keepEdits();
        services.showToast(L10n::AnnotateUI::saveFailedToast(name, QStringLiteral("nothing to render")));
        co_return;
    }
    auto rendering = services.renderOffMain(std::move(*snapshot));
    const std::optional<QImage> image = co_await rendering;
    if (!image) {
        logErrorMessage(DiagnosticLogCategory::annotate,
                        QStringLiteral("Save-and-close render failed; file not saved"));
        keepEdits();
        services.showToast(
            L10n::AnnotateUI::saveFailedToast(name, QStringLiteral("the image could not be rendered")));
        co_return;
    }
    if (itemId) {
        services.updateItemThumbnail(
            *itemId, fittedInSquare(*image, thumbnailMaxSize, SideRounding::truncate), *image, generation);
        services.markCloudStale(*itemId);
    }
    auto writing = services.writeOffMain(*image, url);
    const std::expected<void, QString> written = co_await writing;
    // A failed write ends here, so neither the sidecar below nor the after-capture copy can
    // describe a file that was not written.
    if (!written) {
        keepEdits();
        services.showToast(L10n::AnnotateUI::saveFailedToast(name, written.error()));
        co_return;
    }
    // The file now holds the edit, so a session kept in memory after an earlier failed save must
    // not be restored over it.
    if (!itemId && cache.forgetForFile)
        cache.forgetForFile(url);
    if (session && services.shouldPersist(url)) {
        auto persisting = services.persistSessionOffMain(*session, url);
        co_await persisting;
    }
    // executeCopy passes false, because it has already filled the clipboard and a second copy
    // would replace what the user asked for.
    if (runsAfterCaptureCopy)
        services.copyEditedCaptureIfEnabled(url);
}

void AnnotateWindowController::performSaveAs() {
    // The image types offered below are independent of the source's format, which is why
    // executeSave can send an unwritable source here.
    if (!m_state->sourceImage() || !m_window)
        return;
    SaveDialogs::SavePanelRequest request;
    request.mimeTypes = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                         QStringLiteral("image/webp")};
    request.suggestedName = generateFileName();
    request.directory = SaveDialogs::initialDirectory(m_state->sourceURL(), m_services.exportDirectory());
    QPointer<AnnotateWindowController> self(this);
    m_services.dialogs().runSavePanel(m_window, request, throughDoor([self](std::optional<QUrl> chosen) {
                                          // A cancelled panel arrives as an empty value: nothing
                                          // is written or marked, and the editor stays open.
                                          if (!self || !chosen)
                                              return;
                                          self->confirmTransparencyLoss(*chosen, [self, target = *chosen] {
                                              if (self)
                                                  self->saveAsAndClose(target);
                                          });
                                      }));
}

void AnnotateWindowController::saveAsAndClose(const QUrl& target) {
    AnnotateState& state = *m_state;
    // Unlike writeInPlace, this write finishes before the editor closes. On failure the document
    // still counts as unsaved and the window stays, so the user can pick another place.
    if (!m_services.saveAs(state, target)) {
        m_services.dialogs().showSaveFailed(m_window, throughDoor([] {}));
        return;
    }
    state.document().markAsSaved();
    // The session is stored under the new file, not under the original source, so it is the copy
    // that reopens with editable annotations.
    if (const auto session = makeSessionData(); session && m_services.shouldPersist(target))
        m_services.persistSession(*session, target);
    if (m_quickAccessItemId)
        m_services.dismissCard(*m_quickAccessItemId);
    forceClose();
}
