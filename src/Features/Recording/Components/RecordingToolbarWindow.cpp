/*
 * Runs one frameless window that holds either the record panel or the recording bar, swapping the
 * content and placing the window again at each change. Two coordinate spaces meet here: the
 * anchor, the saved origin and the placement results are global points, while the widget's own
 * geometry is in root coordinates, with RecordingScreens::space() converting between them. The
 * window is larger than its visible chrome by shadowInset on each side, so placement works on the
 * chrome and the inset is taken off before the move. Moves of a visible bar pass through
 * moveEvent, which reshapes, reports them and restarts the timer that stores the place.
 */
#include "RecordingToolbarWindow.h"

#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingToolbarPreferences.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "QuorRecordingBarView.h"
#include "RecordingScreens.h"
#include "RecordingToolbarPlacement.h"
#include "Services/Capture/Recording/RecordingAudioLevelMeter.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
std::vector<QRectF> visibleFrames(const std::vector<RecordingScreen>& screens) {
    std::vector<QRectF> frames;
    frames.reserve(screens.size());
    for (const RecordingScreen& s : screens)
        frames.push_back(s.visibleFrame);
    return frames;
}
} // namespace

// The environment is moved into m_env before m_state reads m_env.defaults. That holds because
// members are initialised in the order of their declaration, so m_env must stay declared ahead of
// m_state.
RecordingToolbarWindow::RecordingToolbarWindow(const QRectF& anchorRect, Environment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_anchor(anchorRect), m_env(std::move(environment)),
      m_state(std::make_unique<RecordingToolbarState>(m_env.defaults ? *m_env.defaults
                                                                     : UserDefaults::standard())),
      m_annotation(std::make_unique<RecordingAnnotationState>()) {
    setObjectName(QStringLiteral("RecordingToolbarWindow"));
    configureControlWindow(this, QStringLiteral("Recording controls"));
    // A compositing change only updates the flag and the mask; the content and its state stay as
    // they are.
    WindowSystem::watchCompositing(this, [this](bool composited) {
        m_env.composited = composited;
        applyShape();
    });
    auto* layout = new QVBoxLayout(this);
    // The margins keep the shadow's room free around the content, and SetFixedSize ties the
    // window's size to the content's size hint.
    layout->setContentsMargins(shadowInset, shadowInset, shadowInset, shadowInset);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Each start() begins the 200 ms again, so a drag made of many moves writes the preference
    // once, after it settles.
    m_originSave.setSingleShot(true);
    m_originSave.setInterval(200);
    connect(&m_originSave, &QTimer::timeout, this, [this] {
        UserDefaults& defaults = m_env.defaults ? *m_env.defaults : UserDefaults::standard();
        defaults.set(hoverBarFrameOriginKey, RecordingToolbarPlacement::pointText(m_pendingOrigin));
    });
    showRecordPanel();
}

RecordingToolbarWindow::~RecordingToolbarWindow() = default;

void RecordingToolbarWindow::configureControlWindow(QWidget* window, const QString& title) {
    window->setWindowTitle(title);
    // An alpha visual whatever runs now, so that the window can follow a compositing manager that
    // starts or stops: without one it is shaped to its chrome, which paints opaque.
    WindowSystem::makeTranslucent(window, {});
    // Qt leaves the background unfilled, so paintEvent has to clear it.
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing only hides the window, so pointers held to it stay valid.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Above the region overlays (override-redirect too), on every desktop.
    WindowSystem::keepAboveEverything(window);
    WindowSystem::takeFocusWhenClicked(window);
}

void RecordingToolbarWindow::setContent(QWidget* content) {
    if (m_content) {
        m_content->hide();
        // Deferred, so that a swap begun in one of the old content's own handlers does not destroy
        // it under that handler.
        m_content->deleteLater();
    }
    // Both pointers are cleared here, so callers must set theirs after this call, not before.
    m_panel = nullptr;
    m_bar = nullptr;
    m_content = content;
    layout()->addWidget(content);
    content->show();
    // Forces the layout now: the mask below and the caller's placement both read the window's
    // size.
    layout()->activate();
    adjustSize();
    applyShape();
}

// Without a compositing manager the window is its chrome's rounded shape, with no shadow. With one,
// the bar's shadow stops short of the recorded rectangle: it would be one of our windows in the
// movie's picture, to be composed out of every frame.
void RecordingToolbarWindow::applyShape() {
    const QRect chrome(shadowInset, shadowInset, width() - 2 * shadowInset, height() - 2 * shadowInset);
    if (!m_env.composited) {
        setMask(WindowSystem::roundedShape(chrome, QuorScreenshotTheme::panelCornerRadius));
        return;
    }
    // toAlignedRect rounds outwards, so a pixel that is only partly recorded counts as recorded.
    // The result is in window coordinates and goes stale whenever the window moves.
    const QRect recorded =
        RecordingScreens::space().toRoot(m_anchor).toAlignedRect().translated(-geometry().topLeft());
    if (m_mode != RecordingToolbarMode::recording || !recorded.intersects(rect())) {
        clearMask();
        return;
    }
    // Cuts away what lies in the recorded rectangle, except the chrome itself. In a window 92 high
    // the chrome takes rows 16 to 75; if the recorded rectangle begins at row 80, rows 80 to 91
    // are cut where the two overlap and the shadow in rows 76 to 79 stays.
    setMask(QRegion(rect()).subtracted(QRegion(recorded).subtracted(QRegion(chrome))));
}

QSizeF RecordingToolbarWindow::chromeSize() const {
    return QSizeF(width() - 2 * shadowInset, height() - 2 * shadowInset);
}

QPointF RecordingToolbarWindow::globalOrigin() const {
    return RecordingScreens::space().fromRoot(QRectF(geometry())).topLeft();
}

QRectF RecordingToolbarWindow::chromeFrame() const {
    const QRectF frame = RecordingScreens::space().fromRoot(QRectF(geometry()));
    return frame.adjusted(shadowInset, shadowInset, -shadowInset, -shadowInset);
}

void RecordingToolbarWindow::setGlobalOrigin(const QPointF& origin) {
    // Converts a whole rectangle instead of a point: global y runs upwards, so the height is
    // needed to find the window's top edge in root coordinates. globalOrigin() is the inverse.
    const QRectF root = RecordingScreens::space().toRoot(QRectF(origin, QSizeF(size())));
    move(root.topLeft().toPoint());
}

void RecordingToolbarWindow::showRecordPanel() {
    m_mode = RecordingToolbarMode::preRecord;
    m_dragStart.reset();
    QPointer<RecordingToolbarWindow> self(this);
    auto* panel = new QuorRecordPanelView(
        *m_state, m_env.scheme,
        [self] {
            if (self && self->onRecord)
                self->onRecord();
        },
        m_env.microphones, m_env.cameras, this);
    panel->cameraAccessGranted = m_env.cameraAccessGranted;
    panel->showCameraAccessAlert = m_env.showCameraAccessAlert;
    setContent(panel);
    m_panel = panel;
    // Placed before show(), so the panel does not appear elsewhere first; its size is already
    // settled by setContent.
    positionPanel();
    show();
    raise();
    // The window is set to show without activating, so the panel has to ask for activation itself
    // to get the keyboard.
    activateWindow();
    panel->setFocus(Qt::OtherFocusReason);
}

void RecordingToolbarWindow::showRecordingBar(ScreenRecordingManager* recorder, bool visible) {
    // Set before setContent, because applyShape reads the mode to decide whether to cut the
    // shadow.
    m_mode = RecordingToolbarMode::recording;
    m_recorder = recorder;
    QPointer<RecordingToolbarWindow> self(this);
    QuorRecordingBarView::Actions actions;
    actions.togglePause = [self] {
        if (self && self->m_recorder)
            self->m_recorder->togglePause();
    };
    actions.stop = [self] {
        if (self && self->onStop)
            self->onStop();
    };
    actions.annotateButtonLayout = [self](double x) {
        if (!self)
            return;
        self->m_annotateButtonCenterXOffset = x;
        if (self->onAnnotateButtonOffsetChanged)
            self->onAnnotateButtonOffsetChanged(x);
    };
    auto* bar =
        new QuorRecordingBarView(*m_state, *m_annotation, recorder ? &recorder->audioLevelMeter() : nullptr,
                                 m_env.scheme, std::move(actions), this);
    setContent(bar);
    m_bar = bar;
    // The filter sees the bar's mouse events before the bar does, which is what lets its
    // background drag the window.
    bar->installEventFilter(this);
    if (recorder) {
        // The bar is the context object, so these connections end with it and do not pile up on a
        // later bar.
        connect(recorder, &ScreenRecordingManager::stateChanged, bar, [this] { syncRecorderState(); });
        connect(recorder, &ScreenRecordingManager::elapsedSecondsChanged, bar,
                [this] { syncRecorderState(); });
    }
    syncRecorderState();
    hide(); // shown again by the visibility rule, at its place
    applyRecordingBarVisibility(visible);
    // Connected to the window, which outlives its bars, hence the flag that allows it once. The
    // origin key is left out, as storing a dragged place must not run the visibility rule again.
    if (!m_observingDefaults && m_env.defaults) {
        m_observingDefaults = true;
        connect(m_env.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (m_mode == RecordingToolbarMode::recording && key != hoverBarFrameOriginKey)
                applyRecordingBarVisibility(RecordingToolbarPreferences::hoverBarVisible(*m_env.defaults));
        });
    }
}

void RecordingToolbarWindow::syncRecorderState() {
    if (m_bar && m_recorder)
        m_bar->setRecorderState(m_recorder->state(), m_recorder->elapsedSeconds(),
                                m_recorder->formattedDuration());
}

void RecordingToolbarWindow::applyRecordingBarVisibility(bool visible) {
    // The level meter runs only while a bar is wanted and the microphone is recorded.
    if (m_recorder)
        m_recorder->audioLevelMeter().setMonitoring(visible && m_state->recordsMicrophone());
    m_barVisible = visible;
    if (!visible) {
        hide();
        return;
    }
    // A bar already on screen keeps its place, so a change to some other preference does not undo
    // a drag.
    if (isVisible())
        return;
    const auto screens = RecordingScreens::current();
    const QSizeF size = chromeSize();
    UserDefaults& defaults = m_env.defaults ? *m_env.defaults : UserDefaults::standard();
    const auto saved = RecordingToolbarPlacement::pointFromText(defaults.string(hoverBarFrameOriginKey));
    std::optional<QPointF> origin;
    if (saved) {
        // The saved point is the outer window's origin, so clamping uses the full window size
        // while the overlap test uses the chrome. A clamped origin of (100, 50) puts the chrome at
        // (116, 66).
        const QPointF clamped = RecordingToolbarPlacement::clampOriginToVisibleScreens(
            *saved, QSizeF(this->size()), visibleFrames(screens));
        // A saved place over the recorded rectangle would put the bar into the movie.
        const QRectF chrome(clamped + QPointF(shadowInset, shadowInset), size);
        if (!chrome.intersects(m_anchor))
            origin = clamped;
    }
    if (!origin) {
        positionBar();
        // positionBar has just hidden the window for lack of room; going on to show() would undo
        // that.
        if (m_barHiddenForRoom)
            return;
    } else {
        setGlobalOrigin(*origin);
    }
    show();
    raise();
}

void RecordingToolbarWindow::positionPanel() {
    const auto screens = RecordingScreens::current();
    const QRectF screen = RecordingScreens::visibleFrameFor(
        m_anchor, screens, RecordingScreens::space().fromRoot(QPointF(QCursor::pos())));
    const QPointF origin = RecordingToolbarPlacement::recordPanelOrigin(chromeSize(), m_anchor, screen);
    // The placement is for the chrome: an origin of (300, 200) puts the window at (284, 184).
    setGlobalOrigin(origin - QPointF(shadowInset, shadowInset));
}

// Tries a place outside the rectangle first, then one without room if keepsBarWithoutRoom agrees,
// and otherwise hides the bar.
void RecordingToolbarWindow::positionBar() {
    const auto screens = RecordingScreens::current();
    const QRectF screen = RecordingScreens::visibleFrameFor(
        m_anchor, screens, RecordingScreens::space().fromRoot(QPointF(QCursor::pos())));
    auto origin =
        RecordingToolbarPlacement::recordingBarOrigin(chromeSize(), m_anchor, visibleFrames(screens), screen);
    if (!origin && keepsBarWithoutRoom && keepsBarWithoutRoom()) {
        origin = RecordingToolbarPlacement::barOriginWithoutRoom(chromeSize(), screen);
        // The flag is not reset, so the callback runs at most once for this window.
        if (!std::exchange(m_barKeptWithoutRoom, true) && onBarKeptWithoutRoom)
            onBarKeptWithoutRoom();
    }
    if (!origin) {
        hide();
        // Reports only the change from placed to hidden. A later successful placement clears the
        // flag, and the next loss of room is then reported again.
        const bool first = !m_barHiddenForRoom;
        m_barHiddenForRoom = true;
        if (first && onBarHiddenForLackOfRoom)
            onBarHiddenForLackOfRoom();
        return;
    }
    m_barHiddenForRoom = false;
    setGlobalOrigin(*origin - QPointF(shadowInset, shadowInset));
}

void RecordingToolbarWindow::updateAnchorRect(const QRectF& rect) {
    m_anchor = rect;
    if (m_mode == RecordingToolbarMode::recording)
        positionBar();
    else
        positionPanel();
    // The mask depends on the anchor as well as the position, and a placement that leaves the
    // window where it was sends no move event.
    applyShape();
}

void RecordingToolbarWindow::orderOut() {
    hide();
}

void RecordingToolbarWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Source mode replaces the old pixels; the default mode would blend transparent over them and
    // change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
}

// Dragging the bar's background moves the window; the place is saved 0.2 s after the last move.
bool RecordingToolbarWindow::eventFilter(QObject* watched, QEvent* event) {
    // A replaced bar can still deliver events until it is deleted, so only the current one counts.
    if (watched != m_bar || m_mode != RecordingToolbarMode::recording)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_bar->isBackground(e->position().toPoint())) {
            // Keeps the pointer's offset inside the window. A press at (520, 310) on a window at
            // (500, 300) stores (20, 10); moving the pointer to (620, 330) then puts the window at
            // (600, 320).
            m_dragStart = e->globalPosition().toPoint() - pos();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragStart) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *m_dragStart);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragStart) {
            m_dragStart.reset();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RecordingToolbarWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The cut-out is relative to the window and must follow each move. Without compositing the
    // mask is the chrome alone and does not depend on the position.
    if (m_env.composited)
        applyShape();
    // Moves of a hidden window, such as the placement before show(), are neither reported nor
    // stored.
    if (m_mode != RecordingToolbarMode::recording || !isVisible() || !m_barVisible)
        return;
    if (onBarMoved)
        onBarMoved();
    m_pendingOrigin = globalOrigin();
    m_originSave.start();
}
