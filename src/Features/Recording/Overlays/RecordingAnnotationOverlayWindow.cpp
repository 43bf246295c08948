#include "RecordingAnnotationOverlayWindow.h"

#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingAnnotationShortcutConfig.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace {

// Raw key events carry no text: the letter comes from the layout.
KeyEvent withCharacters(KeyEvent event) {
    if (event.charactersIgnoringModifiers.isEmpty())
        if (const auto text = ShortcutConfig::currentLayoutPrintableKeyEquivalent(event.keyCode))
            event.charactersIgnoringModifiers = *text;
    if (event.charactersIgnoringModifiers.isEmpty()) {
        const QString name = ShortcutConfig::keyCodeToString(event.keyCode);
        if (name.size() == 1)
            event.charactersIgnoringModifiers = name.toLower();
    }
    return event;
}

} // namespace

RecordingAnnotationOverlayWindow::RecordingAnnotationOverlayWindow(
    const QRectF& recordingRect, RecordingAnnotationState& state, Environment environment,
    DesktopInputObserver* input, RecordingAnnotationShortcutConfig* config,
    AnnotationShortcutHold::StartTimer startHoldTimer, std::function<void()> stopHoldTimer,
    const PressCatcher::Factory& makePressCatcher)
    : RecordedOverlayWindow(recordingRect, std::move(environment), true), m_state(state), m_input(input),
      m_hold(
          state, config ? *config : RecordingAnnotationShortcutConfig::shared(),
          startHoldTimer
              ? std::move(startHoldTimer)
              : AnnotationShortcutHold::StartTimer([this](double seconds, std::function<void()> fire) {
                    logDebug(
                        DiagnosticLogCategory::recording, QStringLiteral("Annotation shortcut hold started"),
                        LogContext{{QStringLiteral("milliseconds"), QString::number(int(seconds * 1000))}});
                    m_holdFire = std::move(fire);
                    m_holdTimer.start(int(seconds * 1000));
                }),
          stopHoldTimer ? std::move(stopHoldTimer) : std::function<void()>([this] { m_holdTimer.stop(); })) {
    setObjectName(QStringLiteral("RecordingAnnotationOverlayWindow"));
    setWindowTitle(QStringLiteral("Recording annotations"));
    setAccessibleName(QStringLiteral("Recording annotations"));
    setMouseTracking(false);
    PressCatcher::Handlers catcher;
    catcher.pressed = [this](QPointF at) { beginStroke(at); };
    catcher.moved = [this](QPointF at) { extendStroke(at); };
    catcher.released = [this](QPointF at) { endStroke(at); };
    m_catcher =
        makePressCatcher ? makePressCatcher(std::move(catcher)) : PressCatcher::create(std::move(catcher));
    // Raised above the others: the catcher goes back right under it.
    connect(this, &RecordedOverlayWindow::presented, this, [this] { updatePressCatcher(); });
    // A window another program opens over the rectangle goes beneath the surface again, whatever
    // the window manager stacks (metacity puts a new window over every override-redirect one).
    WindowSystem::stayAboveOtherClients(
        this, [this] { Q_EMIT presented(); },
        [this] {
            const auto taking = m_catcher->nativeWindow();
            return taking ? QList<quint32>{*taking} : QList<quint32>{};
        });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (m_holdFire)
            m_holdFire();
    });
    connect(&m_state, &RecordingAnnotationState::changed, this,
            &RecordingAnnotationOverlayWindow::stateChanged);
    if (m_input) {
        DesktopInputHandlers handlers;
        handlers.onModifiersChanged = [this](std::uint64_t flags) { m_hold.handleFlags(flags); };
        handlers.onKeyDown = [this](const KeyEvent& event) {
            // Keys typed into our own windows are handled (and swallowed) by the filter below.
            if (QApplication::activeWindow())
                return;
            handleToolShortcut(event);
        };
        m_subscription = m_input->subscribe(std::move(handlers));
    }
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { stateChanged(); });
}

RecordingAnnotationOverlayWindow::~RecordingAnnotationOverlayWindow() {
    closeOverlay();
}

void RecordingAnnotationOverlayWindow::stopModifierMonitor() {
    m_hold.stop();
}

void RecordingAnnotationOverlayWindow::closeOverlay() {
    // Also run by the destructor, when the state may be gone already.
    if (m_closed)
        return;
    m_closed = true;
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_subscription && m_input)
        m_input->unsubscribe(m_subscription);
    m_subscription = 0;
    stopModifierMonitor();
    keepEveryMotion(false);
    m_catcher->uncover();
    disconnect(&m_state, nullptr, this, nullptr);
    hide();
}

QPointF RecordingAnnotationOverlayWindow::canvasPoint(const QPointF& windowPoint) const {
    return QPointF(windowPoint.x(), height() - windowPoint.y());
}

void RecordingAnnotationOverlayWindow::stateChanged() {
    // Said once per change: a key that picks a tool counts only while both are on.
    const std::pair modes{m_state.isAnnotationEnabled(), m_state.isShortcutModeActive()};
    if (m_loggedModes != modes) {
        m_loggedModes = modes;
        logDebug(DiagnosticLogCategory::recording, QStringLiteral("Annotation overlay modes"),
                 LogContext{{QStringLiteral("enabled"), LogText::flag(modes.first)},
                            {QStringLiteral("shortcuts"), LogText::flag(modes.second)}});
    }
    if (m_state.selectedTool() != m_appliedTool)
        applyTool(m_state.selectedTool());
    contentChanged();
}

// A shaped window takes input only where it draws: without a compositor the catcher takes the
// presses over the rest of the rectangle while a drawing tool is on. It lies right under the
// surface, so the bar and the popover above it keep their clicks.
void RecordingAnnotationOverlayWindow::updatePressCatcher() {
    const bool wanted = !isComposited() && m_takesInput && isVisible() && !m_closed;
    const bool covered = m_catcher->covers();
    if (wanted)
        m_catcher->cover(this);
    else
        m_catcher->uncover();
    if (wanted == covered)
        return;
    logDebug(DiagnosticLogCategory::recording, QStringLiteral("Annotation overlay press catcher"),
             LogContext{{QStringLiteral("covers"), LogText::flag(wanted)}});
}

void RecordingAnnotationOverlayWindow::applyTool(AnnotationToolType tool) {
    m_appliedTool = tool;
    m_takesInput = tool != AnnotationToolType::selection;
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_takesInput);
    updatePresence();
    if (isVisible()) {
        WindowSystem::setInputRegion(this, m_takesInput ? QList<QRect>{rect()} : QList<QRect>{});
        if (m_takesInput) {
            raise();
            Q_EMIT presented();
            activateWindow();
            setFocus();
        }
    }
    updatePressCatcher();
    // Said once the window takes the pointer as the tool wants.
    logDebug(DiagnosticLogCategory::recording, QStringLiteral("Annotation overlay tool applied"),
             LogContext{{QStringLiteral("tool"), toRaw(tool)},
                        {QStringLiteral("enabled"), LogText::flag(m_state.isAnnotationEnabled())}});
}

bool RecordingAnnotationOverlayWindow::showsSomething(double) const {
    return !m_closed && (m_takesInput || m_isDrawing || !m_state.annotations().empty());
}

QRectF RecordingAnnotationOverlayWindow::contentBounds() const {
    // The boxes of what each drawing inks, widened for the stroke and an arrow's head, then turned
    // to window coordinates. An item's bounds are no guide: a freehand stroke's span only its
    // first and last point, and a circle drawn by hand would be cut back to its ends.
    QRectF canvas;
    const auto add = [&](const QRectF& box, double strokeWidth) {
        const double pad = strokeWidth * 4 + 24;
        canvas |= box.normalized().adjusted(-pad, -pad, pad, pad);
    };
    for (const RecordingAnnotationEntry& entry : m_state.annotations())
        add(entry.item.resizeBounds(), entry.item.properties.strokeWidth);
    if (m_isDrawing && !m_currentPath.isEmpty()) {
        QPolygonF path(m_currentPath);
        path << m_drawStart;
        add(path.boundingRect(), m_state.strokeWidth());
    }
    return QRectF(canvas.x(), height() - canvas.bottom(), canvas.width(), canvas.height());
}

bool RecordingAnnotationOverlayWindow::handleToolShortcut(KeyEvent event) {
    if (!m_state.selectTool(withCharacters(std::move(event))))
        return false;
    contentChanged();
    return true;
}

bool RecordingAnnotationOverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    // Our own windows: a key that picks a tool is taken here and goes no further.
    // A key goes to the focus widget first and then up its parents: it is looked at once, there.
    const bool firstReceiver = watched->isWidgetType() &&
                               (watched == QApplication::focusWidget() ||
                                (!QApplication::focusWidget() && static_cast<QWidget*>(watched)->isWindow()));
    if (event->type() == QEvent::KeyPress && firstReceiver && m_state.isShortcutModeActive())
        if (const auto key = KeyEvent::fromQt(*static_cast<QKeyEvent*>(event), ModifierDomain::systemWide))
            if (handleToolShortcut(*key))
                return true;
    return RecordedOverlayWindow::eventFilter(watched, event);
}

void RecordingAnnotationOverlayWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_state.deleteSelected();
        contentChanged();
        return;
    case Qt::Key_Escape:
        m_state.setSelectedAnnotationId(std::nullopt);
        contentChanged();
        return;
    default:
        RecordedOverlayWindow::keyPressEvent(event);
    }
}

void RecordingAnnotationOverlayWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        beginStroke(event->position());
}

void RecordingAnnotationOverlayWindow::mouseMoveEvent(QMouseEvent* event) {
    extendStroke(event->position());
}

void RecordingAnnotationOverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endStroke(event->position());
}

// While a stroke is drawn every motion counts: the toolkit would otherwise fold the moves that
// queue up while a busy machine keeps it from serving them into the last one, and a circle drawn
// then would come out as a few chords.
void RecordingAnnotationOverlayWindow::keepEveryMotion(bool keep) {
    if (keep == m_keepsEveryMotion)
        return;
    m_keepsEveryMotion = keep;
    if (keep)
        m_compressedMotions = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, keep ? false : m_compressedMotions);
}

void RecordingAnnotationOverlayWindow::beginStroke(QPointF windowPoint) {
    // Selecting drawn annotations is not offered: with `selection` the window lets clicks through.
    if (!m_takesInput || m_closed)
        return;
    keepEveryMotion(true);
    m_isDrawing = true;
    m_drawStart = canvasPoint(windowPoint);
    m_currentPath = {m_drawStart};
    contentChanged();
}

void RecordingAnnotationOverlayWindow::extendStroke(QPointF windowPoint) {
    if (!m_isDrawing)
        return;
    m_currentPath.append(canvasPoint(windowPoint));
    contentChanged();
}

void RecordingAnnotationOverlayWindow::endStroke(QPointF windowPoint) {
    if (!m_isDrawing)
        return;
    keepEveryMotion(false);
    m_isDrawing = false;
    // The release point itself is not part of the gesture.
    const QPointF end = m_currentPath.isEmpty() ? canvasPoint(windowPoint) : m_currentPath.last();
    const AnnotationToolType tool = m_state.selectedTool();
    if (const auto item = RecordingAnnotationFactory::createAnnotation(
            tool, m_drawStart, end, m_currentPath, m_state.strokeColor(), m_state.strokeWidth()))
        m_state.appendAnnotation(*item, tool);
    m_currentPath.clear();
    contentChanged();
}

void RecordingAnnotationOverlayWindow::compositingChanged() {
    // Shaped to its strokes without a compositor, the surface needs the catcher over the rectangle.
    updatePressCatcher();
}

void RecordingAnnotationOverlayWindow::paintContent(QPainter& painter, double) {
    painter.save();
    painter.setTransform(ScreenSpace::yUpTransform(height()), true);
    AnnotationRenderer renderer;
    renderer.context = &painter;
    for (const RecordingAnnotationEntry& entry : m_state.annotations()) {
        painter.save();
        painter.setOpacity(painter.opacity() * entry.opacity);
        renderer.draw(entry.item);
        painter.restore();
    }
    if (m_isDrawing) {
        AnnotationFactory::CreationContext style;
        style.properties.strokeColor = m_state.strokeColor();
        style.properties.strokeWidth = m_state.strokeWidth();
        style.properties.fillColor = Qt::transparent;
        renderer.drawCurrentStroke(m_state.selectedTool(), m_drawStart, m_currentPath, style);
    }
    painter.restore();
}
