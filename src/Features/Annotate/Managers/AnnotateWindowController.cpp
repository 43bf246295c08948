/*
 * Ties one document state to one window and carries the editor from opening to closing. The
 * constructors look for a picture in the session, the file or a fallback, create m_state, and
 * leave the rest to buildWindow, which hands that state to the window and the main view and
 * therefore needs it to exist. A file may open on a preview, with decodeFullPicture bringing the
 * whole picture from a worker thread. Requests to close from the window, from Escape and from the
 * registry of unsaved editors meet in windowShouldClose, which asks a question or calls
 * forceClose.
 */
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
#include "Platform/Foundation/WhenFinished.h"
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
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

constexpr int quickPropertiesBarHeight = 48;
// A missing size and one with a zero or negative side both count as none, which also keeps the
// divisions below from dividing by zero.
bool isUsable(const std::optional<QSizeF>& size) {
    return size && size->width() > 0 && size->height() > 0;
}

// A session's bytes decoded, with its point size or the screen's density applied.
SharedImage restoredSessionImage(const QByteArray& bytes, const std::optional<QSizeF>& logicalSize,
                                 std::optional<double> screenScale) {
    // A null result tells the constructors that the session's original is of no use, and they go
    // on to their next source.
    const auto decoded = AnnotateImageCoding::decodedImage(bytes);
    if (!decoded)
        return nullptr;
    QImage image = *decoded;
    if (isUsable(logicalSize)) {
        // The pixel ratio follows from the widths alone: 2400 pixels across a recorded width of
        // 1200 points give 2.
        image.setDevicePixelRatio(image.width() / logicalSize->width());
    } else if (const auto size = AnnotateImageLoading::normalizedRetinaLogicalSizeIfNeeded(
                   image, screenScale.value_or(2.0))) {
        // Without a recorded size the ratio comes from the normalized one. When that call returns
        // no size either, the image keeps the ratio it was decoded with.
        image.setDevicePixelRatio(image.width() / size->width());
    }
    return std::make_shared<const QImage>(std::move(image));
}

// The preview of a session's bytes at the point size restoredSessionImage gives them.
SharedImage restoredSessionPreview(const QByteArray& bytes, const std::optional<QSizeF>& logicalSize,
                                   QSize display, std::optional<double> screenScale) {
    // Tries the recorded size, then the normalized one, then one point per pixel. The order
    // matches restoredSessionImage, so replacing the preview by the whole picture keeps the size
    // in points.
    return AnnotateImageLoading::previewAtPointSize(bytes, display, [&](QSize pixels) {
        if (isUsable(logicalSize))
            return *logicalSize;
        return AnnotateImageLoading::normalizedRetinaLogicalSizeIfNeeded(pixels, QSizeF(pixels),
                                                                         screenScale.value_or(2.0))
            .value_or(QSizeF(pixels));
    });
}

// A session without its original cannot be edited again: its annotations would be drawn over the
// file's pixels, which already hold them. The file opens as it is.
void dropUnreadableSession(std::optional<AnnotationSessionData>& session, const QUrl& url) {
    logWarning(
        DiagnosticLogCategory::annotate,
        QStringLiteral("Annotate session original unreadable; opening the file as it is"),
        LogContext{{QStringLiteral("file"), QFileInfo(url.toLocalFile()).fileName()},
                   {QStringLiteral("originalBytes"), QString::number(session->originalImageData.size())}});
    // Comes after the log, which still reads the session. The caller's own optional is emptied, so
    // its later tests treat the file as one without a session.
    session.reset();
}

SharedImage blankImage() {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    return std::make_shared<const QImage>(std::move(image));
}

// Gives the last part of the local path; a URL that is not a local file gives an empty string.
QString fileName(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

} // namespace

// ---- Construction ----

AnnotateWindowController::AnnotateWindowController(AnnotateEditorServices& services, SessionCache cache)
    : m_services(services), m_cache(std::move(cache)),
      m_state(std::make_unique<AnnotateState>(services.defaults(), nullptr, true)) {
    // The constructors for a combine list and for a draft delegate here, so they start from this
    // state with a finished window and load their pictures into it afterwards.
    m_state->combine().setManualImportSession(true);
    buildWindow();
}

AnnotateWindowController::AnnotateWindowController(const QuickAccessItem& item,
                                                   std::optional<AnnotationSessionData> session,
                                                   AnnotateEditorServices& services, SessionCache cache)
    : m_services(services), m_cache(std::move(cache)), m_quickAccessItemId(item.id) {
    SharedImage image;
    std::optional<QUrl> source = item.url;
    if (session) {
        image = restoredSessionImage(session->originalImageData, session->sourceLogicalSize,
                                     AnnotateImageLoading::mainScreenScale());
        // The bytes are kept only if they decode, so m_originalImageData stays in step with the
        // picture shown.
        if (image)
            m_originalImageData = session->originalImageData;
        else
            dropUnreadableSession(session, item.url);
    }
    // Reached without a session and also after an unreadable one was dropped, so the file is the
    // second source in both cases.
    if (!image) {
        if (auto bytes = AnnotateImageLoading::readImageData(item.url)) {
            image = AnnotateImageLoading::imageWithCorrectScale(*bytes);
            if (image)
                m_originalImageData = std::move(bytes);
        }
    }
    if (!image) {
        // Never bind the thumbnail to the capture's file: a Save would write it over the capture.
        image = std::make_shared<const QImage>(item.thumbnail.isNull() ? *blankImage() : item.thumbnail);
        // Without a source the state has no file to save over, and the test below marks it as
        // unsaved.
        source.reset();
        m_originalImageData.reset();
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Annotate item file unreadable; editing thumbnail"),
                   LogContext{{QStringLiteral("file"), fileName(item.url)}});
    }
    // The session is tested here, after it may have been dropped, so an unreadable one counts as
    // none.
    m_state = std::make_unique<AnnotateState>(image, source, item.id, item.cloudURL, item.cloudKey,
                                              item.isCloudStale, services.defaults(), nullptr,
                                              !session.has_value());
    // The thumbnail is then all the editor holds, so closing asks first instead of going straight
    // through.
    if (!source)
        m_state->document().setHasUnsavedChanges(true);
    // Restored before buildWindow, so the views are created on the session's edits and not on an
    // empty document.
    if (session)
        restoreSession(*session);
    buildWindow();
}

AnnotateWindowController::AnnotateWindowController(const QUrl& url,
                                                   std::optional<AnnotationSessionData> session,
                                                   AnnotateEditorServices& services, SessionCache cache)
    : m_services(services), m_cache(std::move(cache)) {
    // A large interlaced PNG shows its first passes at once; `wholeDecode` brings the picture.
    const QSize display = previewDisplaySize();
    // Read once on this thread and captured by value, since the whole decode runs on another one.
    const auto scale = AnnotateImageLoading::mainScreenScale();
    SharedImage image;
    // Stays empty unless a preview is shown in place of the picture; the end of the constructor
    // goes by that.
    std::function<SharedImage()> wholeDecode;
    if (session) {
        // Copies for the closure, which outlives the session parameter. A QByteArray shares its
        // data, so the copy costs little.
        const QByteArray bytes = session->originalImageData;
        const std::optional<QSizeF> logicalSize = session->sourceLogicalSize;
        // Null means no preview could be made, and the whole picture is then decoded right here
        // before the window exists.
        image = restoredSessionPreview(bytes, logicalSize, display, scale);
        if (image)
            wholeDecode = [bytes, logicalSize, scale] {
                return restoredSessionImage(bytes, logicalSize, scale);
            };
        else
            image = restoredSessionImage(bytes, logicalSize, scale);
        if (image)
            m_originalImageData = bytes;
        else
            dropUnreadableSession(session, url);
    }
    if (!image) {
        // One read gives the pixels and the original bytes.
        if (auto bytes = AnnotateImageLoading::readImageData(url)) {
            image = AnnotateImageLoading::previewWithCorrectScale(*bytes, display, scale);
            // The closure takes its copy of the bytes before they are moved into
            // m_originalImageData; the other way round it would capture an emptied array.
            if (image)
                wholeDecode = [bytes = *bytes, scale] {
                    return AnnotateImageLoading::imageWithCorrectScale(bytes, scale);
                };
            else
                image = AnnotateImageLoading::imageWithCorrectScale(*bytes, scale);
            if (image)
                m_originalImageData = std::move(bytes);
        }
    }
    // Noted before the blank page takes the place of a missing image. The state then gets no URL,
    // so a save cannot write the white page over the file.
    const bool hasImage = image != nullptr;
    if (!image)
        image = blankImage();
    m_state = std::make_unique<AnnotateState>(image, hasImage ? std::optional(url) : std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt, false,
                                              services.defaults(), nullptr, !session.has_value());
    // As with a quick-access item, the session's edits go in before the views are built.
    if (session)
        restoreSession(*session);
    buildWindow();
    // Comes last because decodeFullPicture connects to m_state. The image passed along serves only
    // to log its size.
    if (wholeDecode)
        decodeFullPicture(*image, std::move(wholeDecode));
}

QSize AnnotateWindowController::previewDisplaySize() {
    // The size is in device pixels: a content area of 1200x768 at scale 2 gives 2400x1536. An
    // unknown scale counts as 1.
    return AnnotateWindow::defaultContentRect().size() *
           AnnotateImageLoading::mainScreenScale().value_or(1.0);
}

void AnnotateWindowController::decodeFullPicture(const QImage& preview, std::function<SharedImage()> decode) {
    // Runs on Qt's thread pool, so the closure works on its captured values alone and must not
    // touch the controller or its state.
    const QFuture<SharedImage> decoded = QtConcurrent::run([decode = std::move(decode)] {
        // Tests hold the decode here until they have seen the preview: opening a FIFO waits for
        // its writer.
        if (const QString gate = qEnvironmentVariable("ZR_ANNOTATE_DECODE_GATE"); !gate.isEmpty()) {
            QFile fifo(gate);
            if (fifo.open(QIODevice::ReadOnly))
                fifo.read(1);
        }
        return decode();
    });
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Annotate preview shown"),
            LogContext{{QStringLiteral("preview"), LogText::size(preview.size())}});
    // Gives the state a way to get the picture before the watcher fires: result() blocks until the
    // decode is done. Copies of a QFuture share one result, so nothing is decoded twice.
    m_state->setAwaitedFullImage([decoded] { return decoded.result(); });
    QElapsedTimer clock;
    clock.start();
    whenFinished(decoded, this, [this, clock](const SharedImage& full) {
        if (!m_state->isAwaitingFullImage())
            return; // an export took it already, or another image replaced the document
        if (full)
            logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Annotate full picture swapped in"),
                    LogContext{{QStringLiteral("size"), LogText::size(full->size())},
                               {QStringLiteral("ms"), QString::number(clock.elapsed())}});
        // A null picture is handed on as well, since the failure is handled through the state's
        // fullImageFailed signal connected below.
        m_state->adoptFullImage(full);
    });
    // Whoever adopts it first (the watcher or an export waiting for it), a failure ends the editor
    // as a file that does not decode ends it before a window: the error, nothing written.
    connect(m_state.get(), &AnnotateState::fullImageFailed, this, [this] {
        const QString name = m_state->sourceURL() ? fileName(*m_state->sourceURL()) : QString();
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Annotate open failed: the image does not decode past its preview"),
                   LogContext{{QStringLiteral("file"), name}});
        m_services.showToast(L10n::AnnotateUI::couldNotOpenImage(name));
        // Put off to the next turn of the event loop, because the state is still emitting this
        // signal. With the controller as context, the call lapses if it is destroyed first.
        QTimer::singleShot(0, this, [this] { forceClose(); });
    });
}

AnnotateWindowController::AnnotateWindowController(const QList<QUrl>& combineImageURLs,
                                                   AnnotateEditorServices& services, SessionCache cache)
    : AnnotateWindowController(services, std::move(cache)) {
    // If the first picture does not import, nothing more is tried and the editor stays as the
    // delegated constructor left it.
    if (combineImageURLs.isEmpty() || !m_state->importImage(combineImageURLs.first()))
        return;
    // The results are not checked, so a file that fails is passed over. Combining starts only
    // after the loop, when the imports have been made.
    for (qsizetype i = 1; i < combineImageURLs.size(); ++i)
        m_state->importImage(combineImageURLs.at(i));
    m_state->activateCombineMode(CombineImagesMode::autoStitch);
}

AnnotateWindowController::AnnotateWindowController(const AnnotationSessionData& unboundDraft,
                                                   AnnotateEditorServices& services, SessionCache cache)
    : AnnotateWindowController(services, std::move(cache)) {
    SharedImage picture = restoredSessionImage(unboundDraft.originalImageData, unboundDraft.sourceLogicalSize,
                                               AnnotateImageLoading::mainScreenScale());
    // A draft that cannot be decoded leaves the empty editor with its window already built.
    if (!picture)
        return;
    // The picture goes in first, so that the session's edits are applied to it. It has no URL,
    // since the draft belongs to no file.
    m_state->loadImage(std::move(picture), std::nullopt);
    m_originalImageData = unboundDraft.originalImageData;
    restoreSession(unboundDraft);
}

AnnotateWindowController::~AnnotateWindowController() {
    // The callbacks are cleared before the delete, because their QPointer still finds the
    // controller at this point: Qt empties it only in QObject's own destructor. A close during the
    // delete would otherwise call into a controller half taken down.
    if (m_window) {
        m_window->onEscape = nullptr;
        m_window->onCloseRequest = nullptr;
        m_window->onClosed = nullptr;
        // Deleted in the body, so the views inside the window go before m_state, which they refer
        // to and which is destroyed with the members afterwards.
        delete m_window;
    }
}

void AnnotateWindowController::restoreSession(const AnnotationSessionData& session) {
    m_state->restoreSession(session);
}

void AnnotateWindowController::buildWindow() {
    // A second editor opens beside the first rather than exactly over it.
    m_window =
        new AnnotateWindow(WindowCascade::place(AnnotateWindow::defaultContentRect(), [](const QWidget* w) {
            // Only other annotation editors match, so windows of different kinds do not shift this
            // one.
            return qobject_cast<const AnnotateWindow*>(w);
        }));
    m_window->setInteractionState(m_state.get());
    const auto source = m_state->sourceURL();
    m_window->setWindowTitle(source ? fileName(*source) : L10n::AnnotateUI::defaultAnnotatedFileName());

    // The start tool; later tool choices are remembered when the setting asks for it.
    m_state->toolStyle().setSelectedTool(AnnotateToolPreference::initialTool(m_services.defaults()));
    UserDefaults* defaults = &m_services.defaults();
    // Assigned after the start tool was set, so setting that tool cannot be remembered as a choice
    // of the user.
    m_state->onToolActivated = [defaults](AnnotationToolType tool) {
        AnnotateToolPreference::remember(tool, *defaults);
    };

    m_router = new AnnotateWindowEventRouter(m_window, m_window);
    m_window->setEventRouter(m_router);
    // The closures of the bottom bar capture the services, not the controller, so the services
    // must live as long as the bar does.
    AnnotateEditorServices* services = &m_services;
    AnnotateBottomBarView::Environment bottomBar{
        [services] { return services->cloud().canUpload() && services->cloudUploadActionEnabled(); },
        [services](QObject* context, std::function<void()> changed) {
            services->cloud().watchReadiness(context, std::move(changed));
        }};
    m_mainView = new AnnotateMainView(*m_state, *m_router, m_services.defaults(), m_services.shortcuts(),
                                      std::move(bottomBar), quickPropertiesBarHeight, m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainView);

    // The callbacks below can be called when the controller is gone; the QPointer is then null and
    // they do nothing.
    QPointer<AnnotateWindowController> self(this);
    // Returning false without a controller lets the window pass Escape on as unused.
    m_window->onEscape = [self] { return self ? self->discardEditsAndClose() : false; };
    m_window->onCloseRequest = [self] {
        if (self)
            self->windowShouldClose();
    };
    // The registry of unsaved editors hears of its edits and its close from here.
    m_unsavedEntry = UnsavedEditors::shared().add(
        this, UnsavedEditors::Kind::annotation, m_window,
        [self] {
            // Takes the same path as the window's close button, so unsaved edits are asked about
            // here too.
            if (self)
                self->windowShouldClose();
        },
        m_state->document().hasUnsavedChanges());
    // The entry is the context, so the connection ends with it and the handler does not reach a
    // destroyed entry. Edits already unsaved at this point went into add() above, as this signal
    // tells only of later changes.
    connect(&m_state->document(), &AnnotateDocumentState::hasUnsavedChangesChanged, m_unsavedEntry, [self] {
        if (self)
            self->m_unsavedEntry->setUnsaved(self->m_state->document().hasUnsavedChanges());
    });
    // The entry is marked closed before windowClosed goes out, so receivers of the signal find the
    // registry up to date.
    m_window->onClosed = [self] {
        if (!self)
            return;
        self->m_unsavedEntry->setClosed();
        Q_EMIT self->windowClosed();
    };

    // The window's keys and the main view use the same router, so a command reaches the same
    // method whichever of them asks for it.
    connect(m_router, &AnnotateWindowEventRouter::annotateSave, this, &AnnotateWindowController::performSave);
    connect(m_router, &AnnotateWindowEventRouter::annotateSaveAs, this,
            &AnnotateWindowController::performSaveAs);
    connect(m_router, &AnnotateWindowEventRouter::annotatePasteImage, this,
            [this] { performPasteImage(true); });
    connect(m_router, &AnnotateWindowEventRouter::annotateCopyAndClose, this,
            &AnnotateWindowController::performCopy);
    connect(m_router, &AnnotateWindowEventRouter::annotateCloudUpload, this,
            &AnnotateWindowController::requestCloudUpload);
    connect(m_router, &AnnotateWindowEventRouter::annotateTogglePin, this,
            &AnnotateWindowController::togglePin);
    connect(m_router, &AnnotateWindowEventRouter::annotateAddImage, this,
            &AnnotateWindowController::performAddImages);
    connect(m_router, &AnnotateWindowEventRouter::annotateDragStarted, this,
            &AnnotateWindowController::handleDragStarted);
    connect(m_router, &AnnotateWindowEventRouter::annotateDragEnded, this,
            &AnnotateWindowController::handleDragEnded);
    connect(m_router, &AnnotateWindowEventRouter::annotateNewWindow, this,
            &AnnotateWindowController::newWindowRequested);
    // The signal carries a plain number, so whoever emits it must pass a value of
    // AnnotateShareAction.
    connect(m_router, &AnnotateWindowEventRouter::annotateShare, this,
            [this](int action) { share(static_cast<AnnotateShareAction>(action)); });
    connect(m_router, &AnnotateWindowEventRouter::annotateDeleteImage, this,
            &AnnotateWindowController::confirmAndDeleteImage);
    // Goes straight to the state, which is also the context; the controller has no part in it.
    connect(m_router, &AnnotateWindowEventRouter::annotateAutoRedactSensitiveData, m_state.get(),
            &AnnotateState::autoRedactSensitiveData);
    // The source file can change under the editor (Save As of another flow); the title follows it.
    connect(m_state.get(), &AnnotateState::sourceImageChanged, this, [this] {
        // A document that has lost its file keeps the title it had.
        if (m_window && m_state->sourceURL())
            m_window->setWindowTitle(fileName(*m_state->sourceURL()));
    });
}

void AnnotateWindowController::show() {
    if (!m_window)
        return;
    // Logged once a new window's own request for the keyboard, if any, has gone out: a window
    // activated after that keeps it.
    WindowSystem::showActivated(m_window, [](bool asked) {
        logDebug(
            DiagnosticLogCategory::ui, QStringLiteral("Window activation settled"),
            LogContext{{QStringLiteral("window"), QStringLiteral("annotate")},
                       {QStringLiteral("asked"), asked ? QStringLiteral("true") : QStringLiteral("false")}});
    });
    // Gives the canvas the focus from the start. It is no text input, so the editor's single keys
    // are not held back as typing.
    m_mainView->canvas()->setFocus(Qt::ActiveWindowFocusReason);
}

// ---- Close ----

void AnnotateWindowController::windowShouldClose() {
    // The upload closes the editor itself when it ends; a quit says it waits for it.
    if (m_isCloudUploading) {
        // The request is not remembered here; the entry is only told what the close waits for.
        // Returning before the test for unsaved changes keeps the question from opening over a
        // running upload.
        if (m_unsavedEntry)
            m_unsavedEntry->setCloseWaitsForTask(UnsavedEditor::Task::upload);
        return;
    }
    if (m_state->document().hasUnsavedChanges())
        showUnsavedChangesAlert();
    else
        forceClose();
}

// Goes through windowShouldClose, so unsaved edits bring up the question and are not dropped
// outright. True means that Escape was used, even if the editor then stays open.
bool AnnotateWindowController::discardEditsAndClose() {
    if (!m_window)
        return false;
    std::optional<LogContext> context;
    if (m_quickAccessItemId)
        context = LogContext{
            {QStringLiteral("itemId"), m_quickAccessItemId->toString(QUuid::WithoutBraces).toUpper()}};
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Annotate window close request via Esc"), context);
    windowShouldClose();
    return true;
}

void AnnotateWindowController::showUnsavedChangesAlert() {
    if (!m_window)
        return;
    QPointer<AnnotateWindowController> self(this);
    // Returns at once with the sheet open; what happens to the editor is decided in the answer.
    m_services.dialogs().askUnsavedChanges(
        m_window, throughDoor([self](AnnotateEditorDialogs::UnsavedChangesChoice choice) {
            // The controller can be destroyed while the sheet is up, and an answer after that has
            // nothing to act on.
            if (!self)
                return;
            switch (choice) {
            case AnnotateEditorDialogs::UnsavedChangesChoice::save:
                self->performSaveAndClose();
                break;
            case AnnotateEditorDialogs::UnsavedChangesChoice::dontSave:
                self->forceClose();
                break;
            // Nothing to undo: the window ignored the close event, so it is still open with its
            // edits.
            case AnnotateEditorDialogs::UnsavedChangesChoice::cancel:
                break;
            }
        }));
}

void AnnotateWindowController::forceClose() {
    // Cleared first, so a further request during the close does not ask again. The change also
    // reaches the registry through the connection made in buildWindow.
    m_state->document().setHasUnsavedChanges(false);
    if (!m_window)
        return;
    // Unmapped at once; the rest of the close follows in the same turn.
    m_window->hide();
    // Only an editor opened from a quick-access item has a card to tell; the others skip this.
    if (m_quickAccessItemId)
        m_services.setWindowOpen(*m_quickAccessItemId, false);
    // Normally runs closeEvent at once, and with it onClosed and windowClosed. Inside a close
    // request it only sets the flag, and the closeEvent already running finishes the close after
    // this method has returned.
    m_window->closeWindow();
    // Nothing reacts to a closed editor's document any more (a drag file finishing late).
    m_state->blockEveryChange(true);
}
