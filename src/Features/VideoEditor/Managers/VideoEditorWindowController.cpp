/*
 * Ties one editor window to its document, main view and save flow, or to a drop zone when there is
 * no document. Each constructor stores its source, creates the window and then fills it, and the
 * later steps rely on that order. Every close request passes through the window's shouldClose
 * callback, which may refuse it and put up a question whose answer closes the window later. A
 * forced close skips the question, but both roads end in the same closing handler.
 */
#include "VideoEditorWindowController.h"

#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/WindowSystem/WindowCascade.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "VideoEditorEmptyStateView.h"
#include "VideoEditorMainView.h"
#include "VideoEditorSaveFlow.h"
#include "VideoEditorServices.h"
#include "VideoEditorWindow.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

VideoEditorWindowController::VideoEditorWindowController(const QuickAccessItem& item,
                                                         VideoEditorServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_quickAccessItemID(item.id), m_sourceURL(item.url) {
    m_state = m_services.makeDocument(item.url, std::nullopt);
    // A capture uploaded before opens knowing its link.
    m_state->setQuickAccessItemId(item.id);
    // Set before the views are built, so the first thing they read is a document that already
    // carries its link and key.
    m_state->setCloudURL(item.cloudURL);
    m_state->setCloudKey(item.cloudKey);
    createWindow();
    setupContent();
}

VideoEditorWindowController::VideoEditorWindowController(const QUrl& url, std::optional<QUrl> originalURL,
                                                         VideoEditorServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_sourceURL(url) {
    m_state = m_services.makeDocument(url, std::move(originalURL));
    createWindow();
    setupContent();
}

// Document, source URL and item ID all stay empty here. The other methods take a null document as
// the sign of a drop zone, which closes without a question.
VideoEditorWindowController::VideoEditorWindowController(VideoEditorServices& services, QObject* parent)
    : QObject(parent), m_services(services) {
    createWindow();
    setupEmptyContent();
}

// The window is not deleted on close, so it lives until this point. Deleting it takes its child
// views along while the document is still there; the members, document included, are destroyed
// only after this body. If the window is already gone, the pointer is null and the delete does
// nothing.
VideoEditorWindowController::~VideoEditorWindowController() {
    // The views go before the document they read.
    delete m_window;
}

VideoEditorWindow* VideoEditorWindowController::window() const {
    return m_window;
}

void VideoEditorWindowController::createWindow() {
    // A second editor opens beside the first rather than exactly over it.
    m_window = new VideoEditorWindow(
        WindowCascade::place(VideoEditorWindow::defaultContentRect(),
                             [](const QWidget* w) { return qobject_cast<const VideoEditorWindow*>(w); }));
    m_window->shouldClose = [this] { return windowShouldClose(); };
    // The signal is application-wide, so each open editor works out its stacking level again
    // whenever the focus moves to another window. With the window as context, the connection ends
    // with it and the raw pointer is never used afterwards.
    connect(qApp, &QGuiApplication::focusWindowChanged, m_window,
            [window = m_window.data()] { window->syncLevelWithFocusState(); });
    connect(m_window, &VideoEditorWindow::willClose, this,
            &VideoEditorWindowController::handleWindowWillClose);
}

void VideoEditorWindowController::setupContent() {
    // Without a document the window falls back to the drop zone, before anything below
    // dereferences the document.
    if (!m_state) {
        setupEmptyContent();
        return;
    }
    // Chosen once, when the content is built: a file in the temporary-captures folder gets the
    // Save label, a file from anywhere else gets Convert.
    const QString title = m_services.isTempFile(m_state->sourceURL()) ? L10n::VideoEditor::save()
                                                                      : L10n::VideoEditor::convert();
    bindDocumentEditedState();
    // The callbacks below are handed to other objects, so they hold a guarded pointer that turns
    // null once the controller is destroyed, and each checks it before use.
    QPointer<VideoEditorWindowController> self(this);
    m_mainView = new VideoEditorMainView(
        *m_state, title,
        [self] {
            if (self)
                self->showSaveConfirmation();
        },
        [self] {
            if (self)
                self->handleCancel();
        },
        m_window);
    connect(m_window, &VideoEditorWindow::cloudUploadRequested, m_mainView,
            &VideoEditorMainView::cloudUploadRequested);
    // The flow keeps to the same document as the view and reaches the window only through these
    // three callbacks: which window to use, close without asking, and close after asking about
    // edits.
    m_saveFlow = std::make_unique<VideoEditorSaveFlow>(
        *m_state, m_services.saveServices(),
        VideoEditorSaveFlow::Window{[self]() -> QWidget* { return self ? self->m_window.data() : nullptr; },
                                    [self] {
                                        if (self)
                                            self->forceClose();
                                    },
                                    [self] {
                                        if (self)
                                            self->closeAskingAboutEdits();
                                    }});
    // The bar is looked up among the main view's children, so the view has to be built before this
    // line.
    m_saveFlow->attachBottomBar(m_mainView->findChild<VideoEditorBottomBar*>());
    connect(m_mainView, &VideoEditorMainView::exportCancelRequested, m_saveFlow.get(),
            &VideoEditorSaveFlow::cancelRunningTask);
    // The registry of unsaved editors hears of its edits, its saves and its close from here.
    m_unsavedEntry = UnsavedEditors::shared().add(
        this, UnsavedEditors::Kind::video, m_window,
        [self] {
            if (self)
                self->handleCancel();
        },
        m_state->hasUnsavedChanges());
    // The entry is the context object, so the connection ends with it; that is why the entry is
    // used here without a check of its own.
    connect(m_state.get(), &VideoEditorState::hasUnsavedChangesChanged, m_unsavedEntry, [self] {
        if (self && self->m_state)
            self->m_unsavedEntry->setUnsaved(self->m_state->hasUnsavedChanges());
    });
    connect(m_saveFlow.get(), &VideoEditorSaveFlow::busyChanged, m_unsavedEntry, &UnsavedEditor::setBusy);
    connect(m_saveFlow.get(), &VideoEditorSaveFlow::closeWaitsForTask, m_unsavedEntry, [this](bool upload) {
        if (m_unsavedEntry)
            m_unsavedEntry->setCloseWaitsForTask(upload ? UnsavedEditor::Task::upload
                                                        : UnsavedEditor::Task::save);
    });
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is never made smaller than its parts need (an open export tab needs more), or
    // the layout squashes the tabs and the player over each other.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_mainView);
}

void VideoEditorWindowController::setupEmptyContent() {
    m_window->setWindowModified(false);
    QPointer<VideoEditorWindowController> self(this);
    // The load callback is tested when a file arrives, not now: this runs inside the constructor,
    // before a caller can have assigned it.
    m_emptyView = new VideoEditorEmptyStateView(
        m_services,
        [self](const QUrl& url, const std::optional<QUrl>& originalURL) {
            if (self && self->onVideoLoaded)
                self->onVideoLoaded(url, originalURL);
        },
        m_window);
    // Goes straight to the window, as there is no document to pause or mark. The window still
    // emits willClose, so the closing handler runs as usual.
    connect(m_emptyView, &VideoEditorEmptyStateView::cancelRequested, m_window,
            &VideoEditorWindow::forceClose);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_emptyView);
}

void VideoEditorWindowController::bindDocumentEditedState() {
    // Named after its file, as the annotation editor's windows are, with the edited mark.
    const auto title = [this] {
        if (m_window && m_state)
            m_window->setWindowTitle(m_state->filename() + QStringLiteral("[*]"));
    };
    // Called once for the present name, then again whenever the source URL changes. For a file
    // named clip.mp4 the title is set to "clip.mp4[*]"; Qt shows the mark in place of [*] only
    // while the window is flagged as modified.
    title();
    connect(m_state.get(), &VideoEditorState::sourceURLChanged, m_window, title);
    m_window->setWindowModified(m_state->hasUnsavedChanges());
    connect(m_state.get(), &VideoEditorState::hasUnsavedChangesChanged, m_window, [this] {
        if (m_window && m_state)
            m_window->setWindowModified(m_state->hasUnsavedChanges());
    });
}

void VideoEditorWindowController::showWindow() {
    if (!m_window)
        return;
    // Logged once a new window's own request for the keyboard, if any, has gone out: a window
    // activated after that keeps it.
    WindowSystem::showActivated(m_window, [](bool asked) {
        logDebug(
            DiagnosticLogCategory::ui, QStringLiteral("Window activation settled"),
            LogContext{{QStringLiteral("window"), QStringLiteral("video-editor")},
                       {QStringLiteral("asked"), asked ? QStringLiteral("true") : QStringLiteral("false")}});
    });
}

// Returning false keeps the window open. The order matters: a running task is dealt with first,
// then unsaved edits, and playback is paused only once the close really goes ahead, so a refused
// close leaves the player alone.
bool VideoEditorWindowController::windowShouldClose() {
    if (!m_state)
        return true;
    // A save or an upload still running asks first whether to stop it.
    if (m_saveFlow && m_saveFlow->interceptClose())
        return false;
    // With edits and nothing running, the sheet opens and this request is refused. If the user
    // then picks "don't save", forceClose closes the window without coming through here again.
    if (m_state->hasUnsavedChanges()) {
        showUnsavedChangesAlert();
        return false;
    }
    m_state->playback().pause();
    return true;
}

void VideoEditorWindowController::showUnsavedChangesAlert() {
    // One sheet at a time: a second close request while it shows changes nothing.
    if (!m_window || m_askingToClose)
        return;
    m_askingToClose = true;
    QPointer<VideoEditorWindowController> self(this);
    m_services.dialogs().askUnsavedChanges(
        m_window, EditorDoor::answer(m_window, this, [self](VideoEditorUnsavedChoice choice) {
            if (!self)
                return;
            // Cleared before the choice is acted on, so whichever way it goes, a window that stays
            // open can ask again at the next close request.
            self->m_askingToClose = false;
            switch (choice) {
            case VideoEditorUnsavedChoice::save:
                // Starts the save but does not close the window here.
                self->showSaveConfirmation();
                break;
            case VideoEditorUnsavedChoice::dontSave:
                self->forceClose();
                break;
            case VideoEditorUnsavedChoice::cancel:
                break;
            }
        }));
}

// Playback is paused and the document marked as saved before the window closes, so those listening
// for unsaved changes see none by the time it goes. The window's own forceClose then bypasses
// shouldClose.
void VideoEditorWindowController::forceClose() {
    if (m_state) {
        m_state->playback().pause();
        // The edits are dropped on purpose: nothing is left unsaved to ask about.
        m_state->markAsSaved();
    }
    if (m_window)
        m_window->forceClose();
}

// Runs inside the window's close event, once the close has been accepted, so the window and the
// document both still exist.
void VideoEditorWindowController::handleWindowWillClose() {
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor window closing"),
             LogContext{{QStringLiteral("file"), m_state ? m_state->filename() : QString()}});
    // Makes the window fully transparent at once, ahead of the notifications below.
    if (m_window)
        m_window->setWindowOpacity(0);
    // Only an editor opened from a quick-access item has an ID to report; one opened from a plain
    // URL or as a drop zone skips this.
    if (m_quickAccessItemID)
        m_services.setWindowOpen(*m_quickAccessItemID, false);
    if (m_unsavedEntry)
        m_unsavedEntry->setClosed();
    // Kept last because the registry lets the controller go on this signal; code added after it
    // could not count on the members still being there.
    Q_EMIT windowWillClose();
}
