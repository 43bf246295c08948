/*
 * Runs the annotate overlay of an area capture across the displays, from the first panel shown to
 * the return of focus. Starting builds one shared session, gives it its outputs, and hands it to
 * one pooled panel per usable display. While panels are active, an application-wide event filter
 * passes key events to the session. Closing hides the panels but keeps them in the pool, keyed by
 * display ID, for the next capture. Focus and the quick access panel are each given back once,
 * whichever path ends the capture.
 */
#include "InlineAreaAnnotateCoordinator.h"

#include "InlineAreaAnnotatePanel.h"
#include "InlineAreaAnnotateRootView.h"
#include "InlineAreaAnnotateSession.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/WindowSystem/ScreenChanges.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/FileAccess/ImageFileEncoding.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtConcurrentRun>
#include <utility>

namespace {

// The sidecar of a saved capture: the source image's PNG encode and the files are written on
// workers, so a large capture never holds the main thread after its save.
QCoro::Task<void> persistInBackground(AnnotationSessionData session, SharedImage source, QUrl url) {
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned; the worker holds its own copy of the shared image handle.
    auto encoding =
        QtConcurrent::run([source] { return ImageFileEncoding::imageData(*source, QStringLiteral("png")); });
    const std::optional<QByteArray> png = co_await encoding;
    // Without an encoded source there is nothing to reopen the drawing on, so no sidecar is
    // written.
    if (!png)
        co_return;
    session.originalImageData = *png;
    auto writing = AnnotationSessionStore::shared().persistOffMain(session, url);
    co_await writing;
}

ScreenSpace systemScreenSpace() {
    return ScreenCaptureManager::shared().screenSpace();
}

} // namespace

InlineAreaAnnotateCoordinator::InlineAreaAnnotateCoordinator(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    // Dependencies left empty get the system's version here, so the rest of the class calls these
    // without checking. The quick access callbacks stay optional and are tested where they are
    // used.
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.colorScheme)
        m_deps.colorScheme = [] { return ThemeManager::shared().systemAppearance(); };
    if (!m_deps.rootGeometry)
        m_deps.rootGeometry = [](const QRectF& frame) {
            return systemScreenSpace().toRoot(frame).toAlignedRect();
        };
    if (!m_deps.screens)
        m_deps.screens = [] { return ScreenCaptureManager::shared().screens(); };
    if (m_deps.observeScreenChanges)
        watchScreenChanges(this, [this] { refreshWindowPool(); });
}

InlineAreaAnnotateCoordinator::~InlineAreaAnnotateCoordinator() {
    // Closing comes before the early return below, so focus and quick access are given back on
    // every path.
    closeActiveWindows();
    // After the application's own teardown the panels' windows are gone with it.
    if (!qApp)
        return;
    for (auto& [id, panel] : m_windowPool)
        delete panel.data();
}

QList<InlineAreaAnnotatePanel*> InlineAreaAnnotateCoordinator::windowPool() const {
    QList<InlineAreaAnnotatePanel*> out;
    for (const auto& [id, panel] : m_windowPool)
        if (panel)
            out << panel.data();
    return out;
}

// Returns the display's panel if it still has the same geometry and pixels, otherwise replaces it.
// At a scale factor of 1 the pixel rectangle stays empty, so a change of scale alone is enough to
// cause a replacement.
InlineAreaAnnotatePanel* InlineAreaAnnotateCoordinator::pooledPanel(quint32 displayID,
                                                                    const QRect& rootGeometry) {
    // A scaled display's panel lies on its root pixels, as its selection overlay does.
    QRect pixels;
    for (const CaptureScreen& screen : m_deps.screens())
        if (screen.displayID == displayID && screen.backingScaleFactor != 1)
            pixels = screen.rootPixels;
    // A display seen for the first time gets an empty entry here, which is filled further down.
    QPointer<InlineAreaAnnotatePanel>& slot = m_windowPool[displayID];
    if (slot && slot->rootGeometry() == rootGeometry && slot->rootPixels() == pixels)
        return slot.data();
    // The old panel is destroyed later by the event loop, while the slot already points to its
    // successor.
    if (slot)
        slot->deleteLater();
    slot = new InlineAreaAnnotatePanel(displayID, rootGeometry, pixels);
    // The native window now, not in the middle of the first capture.
    slot->winId();
    return slot.data();
}

void InlineAreaAnnotateCoordinator::prepareWindowPool() {
    for (const CaptureScreen& screen : m_deps.screens())
        if (screen.displayID)
            pooledPanel(screen.displayID, m_deps.rootGeometry(screen.frame));
}

void InlineAreaAnnotateCoordinator::refreshWindowPool() {
    // Replacing or deleting a panel now would pull it from under the session, so the work is put
    // off until the last panel closes.
    if (!activeWindows().isEmpty()) {
        m_isPoolStale = true; // a running capture keeps its panels
        return;
    }
    m_isPoolStale = false;
    QSet<quint32> current;
    for (const CaptureScreen& screen : m_deps.screens())
        if (screen.displayID)
            current.insert(screen.displayID);
    // Only panels of displays that are gone are dropped here; those whose geometry changed are
    // replaced by prepareWindowPool below.
    std::erase_if(m_windowPool, [&current](const auto& entry) {
        if (current.contains(entry.first))
            return false;
        if (entry.second)
            entry.second->deleteLater();
        return true;
    });
    prepareWindowPool();
}

InlineAreaAnnotateCoordinator::Dependencies InlineAreaAnnotateCoordinator::systemDependencies() {
    return {};
}

// Panels destroyed in the meantime leave null pointers in the list, which are skipped. The result
// is a separate list, so callers can close panels while looping over it.
QList<InlineAreaAnnotatePanel*> InlineAreaAnnotateCoordinator::activeWindows() const {
    QList<InlineAreaAnnotatePanel*> out;
    for (const auto& w : m_activeWindows)
        if (w)
            out << w.data();
    return out;
}

void InlineAreaAnnotateCoordinator::start(InlineAreaAnnotateRequest request,
                                          std::function<void(CaptureResult)> onComplete) {
    // Ends a running capture first. That also gives the focus back, so the window remembered below
    // is meant to be the user's own and not the old overlay.
    closeActiveWindows();
    std::vector<CaptureScreen> usable;
    // A display without an ID or without a frozen backdrop cannot be annotated and is left out;
    // the others go ahead.
    for (const auto& screen : request.screens)
        if (screen.displayID && request.backdrops.contains(screen.displayID))
            usable.push_back(screen);
    if (usable.empty()) {
        // Reported before quick access is suspended or a focus window is remembered, so there is
        // nothing to undo.
        onComplete(CaptureResult::failure(CaptureError::noDisplayFound()));
        return;
    }
    m_previouslyFocusedWindow = WindowSystem::focusedWindow();
    if (m_deps.suspendQuickAccess && !m_isQuickAccessSuspended) {
        m_isQuickAccessSuspended = true;
        m_deps.suspendQuickAccess();
    }

    std::vector<QRectF> frames;
    frames.reserve(usable.size());
    for (const auto& s : usable)
        frames.push_back(s.frame);
    const QRectF desktop = InlineAreaAnnotateSession::desktopFrame(frames);
    std::vector<InlineAreaAnnotateDisplay> displays;
    for (const auto& s : usable) {
        QImage backdrop = request.backdrops.value(s.displayID).image;
        // A backdrop 3840 pixels wide on a frame of 1920 points gets a ratio of 2, so it is drawn
        // at the frame's size. An empty image or frame keeps its ratio, which also avoids a
        // division by zero.
        if (backdrop.width() > 0 && s.frame.width() > 0)
            backdrop.setDevicePixelRatio(backdrop.width() / s.frame.width());
        displays.push_back({s.displayID, s.frame, InlineAreaAnnotateSession::localFrame(s.frame, desktop),
                            InlineAreaControlInsets::from(s.frame, s.visibleFrame), backdrop});
    }

    QPointer<InlineAreaAnnotateCoordinator> self(this);
    // Focus goes back before the result is reported, so the caller acts with the earlier window
    // restored. The result is delivered even if the coordinator is gone.
    auto wrapped = [self, onComplete](CaptureResult result) {
        if (self)
            self->restoreFocus();
        onComplete(std::move(result));
    };
    auto session = std::make_shared<InlineAreaAnnotateSession>(
        request.primaryDisplayID, desktop, displays, request.frozenSession, request.outputFormat,
        *m_deps.defaults, request.context, request.windowSnapshot, request.excludeOwnApplication, wrapped);

    InlineAreaAnnotateSession::Outputs outputs;
    outputs.copyBitmap = [](QImage image, double scale) {
        return ClipboardHelper::shared().copyBitmap(std::move(image), scale);
    };
    // The closure takes the defaults pointer and not the coordinator, so the defaults object has
    // to outlive the session.
    UserDefaults* defaults = m_deps.defaults;
    outputs.download = [defaults](QImage image, double scale, ImageFormat format, CaptureContext context) {
        return CaptureDownloadService::shared().download(std::move(image), scale, format, std::move(context),
                                                         *defaults);
    };
    outputs.playCaptureSound = [] { SoundManager::shared().playScreenshotCapture(); };
    outputs.persistSession = [](AnnotateState& state, QUrl url) {
        // The saved file reopens in the editor with its drawing still editable.
        if (!AnnotationSessionStore::shared().shouldPersist(url) || !state.sourceImage())
            return;
        // The snapshot is taken now, on the calling thread, so later edits do not reach the file.
        // It has no source image data yet; persistInBackground adds it once the PNG is encoded.
        persistInBackground(state.sessionSnapshot({}), state.sourceImage(), std::move(url));
    };
    outputs.targets = m_deps.outputTargets;
    session->setOutputs(std::move(outputs));

    const ColorScheme scheme = m_deps.colorScheme();
    QList<InlineAreaAnnotatePanel*> panels;
    for (const auto& d : displays) {
        auto* panel = pooledPanel(d.displayID, m_deps.rootGeometry(d.screenFrame));
        panel->begin(d, session, scheme);
        panels << panel;
        m_activeWindows << panel;
    }
    // The session stores the callbacks below, so capturing the shared pointer in them would keep
    // the session alive through itself. The raw pointer is also compared to tell this session's
    // panels from those of a later capture.
    InlineAreaAnnotateSession* raw = session.get();
    session->onCloseWindows = [self, raw] {
        if (!self)
            return;
        for (auto* p : self->activeWindows())
            if (p->hasSession() && &p->session() == raw)
                p->close();
    };

    session->onCopyMagnifierColor = [self, raw](std::optional<quint32> displayID) {
        // Without a display, or with one that has no panel in this session, nothing is copied and
        // the answer is false.
        if (!self || !displayID)
            return false;
        for (auto* p : self->activeWindows())
            if (p->hasSession() && &p->session() == raw && p->displayID() == *displayID)
                return p->rootView()->copyMagnifierColor();
        return false;
    };

    InlineAreaAnnotatePanel* key = nullptr;
    for (auto* p : panels) {
        QPointer<InlineAreaAnnotatePanel> weak(p);
        p->onClose = [self, weak] {
            if (!self || !weak)
                return;
            // Nothing more happens until the last panel is off the list; then the key filter goes,
            // quick access resumes, and a postponed pool refresh is run. The refresh is queued so
            // that the pool does not change while a panel is still closing.
            self->m_activeWindows.removeAll(weak);
            if (self->activeWindows().isEmpty()) {
                qApp->removeEventFilter(self);
                self->resumeQuickAccess();
                if (self->m_isPoolStale)
                    QMetaObject::invokeMethod(self, &InlineAreaAnnotateCoordinator::refreshWindowPool,
                                              Qt::QueuedConnection);
            }
        };
        p->showOnItsPixels();
        p->raise();
        if (p->displayID() == request.primaryDisplayID)
            key = p;
    }
    // The primary display may have been left out as unusable. The list is not empty at this point,
    // so the first panel takes the keyboard instead.
    if (!key)
        key = panels.front();
    // Installed on the application and not on the panels, since key events for other windows of
    // ours also have to be looked at.
    qApp->installEventFilter(this);
    key->activateWindow();
    key->rootView()->setFocus(Qt::OtherFocusReason);
    bool keyboard = false;
    if (m_deps.takesInputGrab && key->windowHandle()) {
        // Without the keyboard the keys would reach the application below; the overlay still
        // ends with a right click or with Escape on a focused panel when the grab is refused.
        keyboard = key->windowHandle()->setKeyboardGrabEnabled(true);
        if (!keyboard)
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral(
                           "Inline area annotate could not grab the keyboard; right-click still ends it"));
    }
    // The grab's answer comes after the server has mapped the panels: from here a press lands on
    // the overlay, not on the window that was under it.
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Inline area annotate overlay shown"),
             LogContext{{QStringLiteral("keyboard"), LogText::flag(keyboard)}});
}

void InlineAreaAnnotateCoordinator::closeActiveWindows() {
    const auto panels = activeWindows();
    // Emptied before closing, so an onClose that runs from here finds no active panels left. Its
    // steps can run once per panel without harm.
    m_activeWindows.clear();
    // Closed and kept: the panels hide and let their session go.
    for (auto* p : panels)
        p->close();
    if (qApp) // gone already when the application's own teardown deletes us
        qApp->removeEventFilter(this);

    restoreFocus();
    resumeQuickAccess();
}

void InlineAreaAnnotateCoordinator::resumeQuickAccess() {
    // The exchange clears the flag as it reads it, so one suspension leads to at most one resume
    // even when several closing paths arrive here.
    if (std::exchange(m_isQuickAccessSuspended, false) && m_deps.resumeQuickAccess)
        m_deps.resumeQuickAccess();
}

void InlineAreaAnnotateCoordinator::restoreFocus() {
    // The remembered window is forgotten as it is used, so a second call cannot pull the focus
    // away from a window the user has since chosen.
    if (const auto window = std::exchange(m_previouslyFocusedWindow, std::nullopt))
        WindowSystem::focusWindow(*window);
}

// Compares top-level windows, so any child widget of an active panel leads to that panel; objects
// that are not widgets give null.
InlineAreaAnnotatePanel* InlineAreaAnnotateCoordinator::panelOf(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    for (const auto& p : m_activeWindows)
        if (p && widget->window() == p.data())
            return p.data();
    return nullptr;
}

bool InlineAreaAnnotateCoordinator::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // Qt sends a key press to the native window object before the widget, and an application
    // filter sees both. Taking only the widget's event keeps a key from being handled twice, and
    // makes the cast below valid.
    if (!watched->isWidgetType())
        return false;
    InlineAreaAnnotatePanel* panel = panelOf(watched);
    // The event's target is not in a panel but lies under the overlay, so the first panel with a
    // session stands in for it.
    if (!panel && WindowSystem::isCoveredByOverlays(static_cast<QWidget*>(watched)->window())) {
        // A window of ours that showed under the overlay as it came up (the first run's welcome) has
        // the toolkit's focus: the keys typed on the overlay reach it, and must not be lost there.
        for (auto* p : activeWindows())
            if (p->hasSession()) {
                panel = p;
                break;
            }
        if (panel && type == QEvent::ShortcutOverride) {
            event->accept(); // the window's shortcuts do not take the key from the overlay
            return true;
        }
    }
    // An override for a panel's own widget passes on untouched, so a focused text view can claim
    // its keys itself.
    if (!panel || type == QEvent::ShortcutOverride)
        return false; // other windows of ours (a dialog above the overlay) keep their keys
    const auto key = KeyEvent::fromQt(*static_cast<QKeyEvent*>(event), ModifierDomain::application);
    if (!key)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Both parts are needed: a text field focused in some other window of ours does not count as
    // typing on the overlay.
    const bool hasTextResponder = qobject_cast<QPlainTextEdit*>(focus) != nullptr && panelOf(focus);
    bool hasKeyWindow = false;
    for (auto* p : activeWindows())
        hasKeyWindow = hasKeyWindow || p->isActiveWindow();
    // True swallows the key; false lets it go on to the widget, which is how an undo key can still
    // reach the text view's keyPressEvent.
    return panel->session().handleKeyEvent(*key, InlineAreaKeySource::local, hasTextResponder, hasKeyWindow);
}
