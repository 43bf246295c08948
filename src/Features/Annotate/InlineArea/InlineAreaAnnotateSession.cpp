/*
 * Runs an in-place area capture from start to completion: it sets up the session, converts between
 * screen and desktop coordinates, and moves between selecting and annotating. While an area is
 * being selected the system cursor stays hidden on the session's displays, and annotating brings
 * it back. An accepted rectangle is cropped and handed to the drawing state, and returning to
 * selecting drops the selection again. Completion can happen once; it releases what the session
 * holds and then reports the result.
 */
#include "InlineAreaAnnotateSession.h"

#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElementQueryService.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

namespace {

// The real desktop behind each empty member.
InlineAreaSessionPlatform withDefaults(InlineAreaSessionPlatform p) {
    // Members are tested one by one, so a caller may replace just a few and keep the real desktop
    // for the others.
    if (!p.mouseLocation)
        p.mouseLocation = [] {
            return ScreenCaptureManager::shared().screenSpace().fromRoot(QPointF(QCursor::pos()));
        };
    // Takes two conversions: the manager turns the pixel into a root point, then the screen space
    // maps that to screen coordinates. The cursor position above needs only the second, because Qt
    // already reports it in device-independent units.
    if (!p.pointOfRootPixel)
        p.pointOfRootPixel = [](QPointF pixel) {
            const ScreenCaptureManager& manager = ScreenCaptureManager::shared();
            return manager.screenSpace().fromRoot(manager.pointOfRootPixel(pixel));
        };
    if (!p.hideCursor)
        p.hideCursor = LivePassthroughCursorHider::defaultHider();
    if (!p.showCursor)
        p.showCursor = LivePassthroughCursorHider::defaultShower();
    if (!p.setArrowCursor)
        p.setArrowCursor = [] {
            // Override cursors form a stack, so a single restore would only uncover the one
            // beneath; the loop pops until none is left.
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        };
    if (!p.requestElement)
        p.requestElement = [](QPointF point, std::optional<qint32> pid) {
            SmartElementQueryService::shared().updateLocation(point, pid);
        };
    if (!p.cancelElementQueries)
        p.cancelElementQueries = [] { SmartElementQueryService::shared().cancelPendingQueries(); };
    if (!p.ensureAccessibilityPermission)
        p.ensureAccessibilityPermission = [] {
            SmartElementQueryService::shared().ensureAccessibilityPermission();
        };
    if (!p.subscribeToElements)
        p.subscribeToElements = [](QObject* context, std::function<void(std::optional<QRectF>)> receiver) {
            SmartElementQueryService::shared().subscribeToElementDetected(context, std::move(receiver));
        };
    return p;
}

} // namespace

InlineAreaAnnotateSession::InlineAreaAnnotateSession(
    quint32 primaryDisplayID, QRectF desktopFrame, std::vector<InlineAreaAnnotateDisplay> displays,
    std::shared_ptr<FrozenAreaCaptureSession> frozenSession, ImageFormat outputFormat, UserDefaults& defaults,
    CaptureContext context, std::optional<WindowSelectionSnapshot> windowSnapshot, bool excludeOwnApplication,
    std::function<void(CaptureResult)> onComplete, InlineAreaSessionPlatform platform, QObject* parent)
    : QObject(parent), m_desktopFrame(desktopFrame), m_displays(std::move(displays)),
      m_primaryDisplayID(primaryDisplayID), m_frozenSession(std::move(frozenSession)),
      m_outputFormat(outputFormat), m_defaults(defaults), m_context(std::move(context)),
      m_onComplete(std::move(onComplete)), m_platform(withDefaults(std::move(platform))) {
    for (const auto& d : m_displays)
        m_screenFramesByDisplayID.insert(d.displayID, d.screenFrame);

    // With detection switched off the snapshot stays empty even if the caller supplied one.
    // Otherwise a supplied snapshot wins, and the window list is queried here only when there is
    // none.
    if (!CaptureSettings::autoDetectWindowUnderCursor.readExactly(m_defaults))
        m_windowSelectionSnapshot = {};
    else if (windowSnapshot)
        m_windowSelectionSnapshot = *windowSnapshot;
    else
        m_windowSelectionSnapshot = WindowSelectionQueryService::immediateSnapshot(
            ScreenCaptureManager::shared(), excludeOwnApplication);
    m_magnifierColorHex = CaptureSettings::magnifierColorFormat.read(m_defaults) == u"hex";

    m_state = std::make_unique<AnnotateState>(m_defaults, nullptr, false);
    m_state->toolStyle().setToolSurface(AnnotateToolSurface::inlineCapture);
    // The callback holds this pointer rather than the session, so the defaults must outlive the
    // drawing state.
    UserDefaults* store = &m_defaults;
    m_state->onToolActivated = [store](AnnotationToolType tool) {
        AnnotateToolPreference::remember(tool, *store);
    };
    QPointer<InlineAreaAnnotateSession> self(this);
    m_state->onCanvasDoubleClick = [self] {
        if (self)
            self->saveToClipboardAndClose();
    };

    hideCursorEverywhere();
    seedPointerFromMouseLocation();
}

// A session destroyed without completing still cancels its element queries and gives the cursor
// back, but does not call the completion callback.
InlineAreaAnnotateSession::~InlineAreaAnnotateSession() {
    if (!m_didComplete && m_hasAskedForElements)
        m_platform.cancelElementQueries();
    m_cursorHider.showAll(m_platform.showCursor);
}

// ---- Coordinate spaces ----

QRectF InlineAreaAnnotateSession::desktopFrame(const std::vector<QRectF>& screenFrames) {
    // An empty list gives a null rectangle. Screens (0, 0, 1920, 1080) and (1920, 0, 1280, 1024)
    // give (0, 0, 3200, 1080).
    QRectF united;
    for (const QRectF& f : screenFrames)
        united = united.isNull() ? f : united.united(f);
    return united;
}

// Flips y: in y-up coordinates the numeric bottom() is the upper edge, so its distance from the
// desktop's bottom() becomes the new top. In a desktop of (0, 0, 1920, 1080), (100, 200, 300, 400)
// becomes (100, 480, 300, 400), since 1080 - 600 = 480.
QRectF InlineAreaAnnotateSession::localFrame(const QRectF& r, const QRectF& d) {
    return {r.left() - d.left(), d.bottom() - r.bottom(), r.width(), r.height()};
}

// Inverse of localFrame(): the flip is the same and only the left offset changes sign. (100, 480,
// 300, 400) returns to y = 1080 - 880 = 200.
QRectF InlineAreaAnnotateSession::screenRect(const QRectF& r, const QRectF& d) {
    return {d.left() + r.left(), d.bottom() - r.bottom(), r.width(), r.height()};
}

QPointF InlineAreaAnnotateSession::screenPoint(const QPointF& p) const {
    return {m_desktopFrame.left() + p.x(), m_desktopFrame.bottom() - p.y()};
}

// With a desktop whose left is -1920 and bottom() is 1080, screen point (-1820, 980) becomes (100,
// 100).
QPointF InlineAreaAnnotateSession::localDesktopPoint(const QPointF& p) const {
    return {p.x() - m_desktopFrame.left(), m_desktopFrame.bottom() - p.y()};
}

QPointF InlineAreaAnnotateSession::desktopPointOfRootPixel(QPointF rootPixel) const {
    return localDesktopPoint(m_platform.pointOfRootPixel(rootPixel));
}

QPointF InlineAreaAnnotateSession::currentDesktopMouseLocation() const {
    return localDesktopPoint(m_platform.mouseLocation());
}

// ---- Phases ----

void InlineAreaAnnotateSession::beginAnnotating(const QRectF& rect) {
    // Cropping comes before any change, so a rejected rectangle leaves the phase, hover and
    // selection as they were.
    const auto crop = cropOfSelectableRect(rect);
    if (!crop)
        return;
    clearHover();
    setSelectionPointerLocation(std::nullopt);
    if (m_isPointerOverChrome) {
        m_isPointerOverChrome = false;
        Q_EMIT pointerOverChromeChanged();
    }
    // Takes the clamped rectangle of the crop, not the requested one, so the selection matches the
    // image loaded below.
    m_selectionRect = crop->rect;
    Q_EMIT selectionRectChanged();
    m_state->loadImage(std::make_shared<const QImage>(crop->image), std::nullopt);
    m_state->toolStyle().setSelectedTool(AnnotateToolPreference::initialTool(m_defaults));
    // The phase changes after the selection, image and tool are set, so phaseChanged listeners
    // find all three ready.
    m_phase = InlineAreaAnnotatePhase::annotating;
    Q_EMIT phaseChanged();
    showCursorEverywhere();
    m_platform.setArrowCursor();
}

void InlineAreaAnnotateSession::returnToSelecting() {
    if (m_phase != InlineAreaAnnotatePhase::annotating)
        return;
    // Ends text editing while the phase is still annotating.
    if (m_state->textEditing().editingTextAnnotationId())
        m_state->textEditing().setEditingTextAnnotationId(std::nullopt);
    setMoveModifier(false);
    m_selectionRect.reset();
    Q_EMIT selectionRectChanged();
    m_phase = InlineAreaAnnotatePhase::selecting;
    Q_EMIT phaseChanged();
    m_platform.setArrowCursor();
    hideCursorEverywhere();
    // Feeds in the present pointer position at once instead of waiting for the next mouse move.
    seedPointerFromMouseLocation();
}

void InlineAreaAnnotateSession::complete(const CaptureResult& result, bool closeWindow) {
    if (m_didComplete)
        return;
    // Set before anything else runs, so a windowDidClose() arriving while the windows close
    // returns at the check above and cannot report a second result.
    m_didComplete = true;
    setMoveModifier(false);
    setSelectionPointerLocation(std::nullopt);
    m_selectionStartPoint.reset();
    if (m_hasAskedForElements)
        m_platform.cancelElementQueries();
    if (m_frozenSession)
        m_frozenSession->invalidate();
    showCursorEverywhere();
    m_platform.setArrowCursor();
    if (closeWindow && onCloseWindows)
        onCloseWindows();
    if (m_onComplete) {
        // The callback is moved to a local and no member is touched after the call, so it may
        // destroy the session while running.
        auto callback = std::move(m_onComplete);
        callback(result);
    }
}

void InlineAreaAnnotateSession::hideCursorEverywhere() {
    QSet<quint32> ids;
    for (const auto& d : m_displays)
        ids.insert(d.displayID);
    m_cursorHider.hide(ids, m_platform.hideCursor);
}

void InlineAreaAnnotateSession::showCursorEverywhere() {
    m_cursorHider.showAll(m_platform.showCursor);
}

void InlineAreaAnnotateSession::seedPointerFromMouseLocation() {
    const QPointF p = currentDesktopMouseLocation();
    // A pointer outside the session's displays is ignored.
    if (displayIDContaining(p))
        updatePointer(p);
}

void InlineAreaAnnotateSession::setSelectionPointerLocation(std::optional<QPointF> p) {
    // Setting an equal value, including empty over empty, emits nothing, so callers can clear the
    // location unconditionally.
    if (m_selectionPointerLocation == p)
        return;
    m_selectionPointerLocation = p;
    Q_EMIT selectionPointerLocationChanged();
}

void InlineAreaAnnotateSession::setMoveModifier(bool active) {
    if (m_isMoveModifierActive == active)
        return;
    m_isMoveModifierActive = active;
    Q_EMIT moveModifierChanged();
}
