/*
 * Builds one floating panel at a time and destroys it on close instead of reusing it, so each
 * opening starts from fresh content. The controller keeps the panel in a guarded pointer that
 * every show, move and close goes through, while the panel knows the controller only as a close
 * callback. Showing computes a frame from the stored position and the current screens, then starts
 * the Escape monitor; closing stops the monitor before the panel goes. A changed position setting
 * moves a visible panel straight away.
 */
#include "CloudUploadHistoryWindowController.h"

#include "CloudUploadHistoryLayout.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Shared/Localization/Texts/PreferencesCloudHistory.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <cmath>

namespace {

// Not an owner: the destructor resets it when the registered controller dies, so shared() can't
// return a dangling pointer.
CloudUploadHistoryWindowController* g_shared = nullptr;

// The panel: frameless, above ordinary windows on every desktop, out of the task bar, taking the
// keyboard when clicked so that the search field works.
class CloudUploadHistoryPanel : public QWidget {
public:
    CloudUploadHistoryPanel(const QRect& frame, std::function<void()> close)
        : QWidget(nullptr), m_close(std::move(close)) {
        setObjectName(QStringLiteral("cloudUploadHistoryPanel"));
        setWindowTitle(L10n::PreferencesCloudHistory::windowTitle());
        // A close from the window system therefore only hides the panel. The controller still
        // holds it and replaces it on the next show.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Until this reports a compositor, m_composited stays false and the panel uses the mask
        // and an opaque fill.
        WindowSystem::makeTranslucent(this, [this](bool composited) {
            m_composited = composited;
            applyShape();
            update();
        });
        setFocusPolicy(Qt::StrongFocus);
        WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::floating,
                                     WindowSystem::WindowFocus::accepts);
        setGeometry(frame);
    }
    // The panel takes ownership through the parent link. The explicit show() is needed because
    // setParent() hides a widget.
    void setContent(QWidget* content) {
        m_content = content;
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The keypad flag is dropped, but any other extra modifier counts: Ctrl+W closes,
        // Ctrl+Shift+W goes on to QWidget.
        const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
        if (CloudUploadHistoryWindowController::isPlainEscape(event->key(), event->modifiers()) ||
            (event->key() == Qt::Key_W && held == Qt::ControlModifier)) {
            event->accept();
            if (m_close)
                m_close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_content)
            m_content->setGeometry(rect());
        applyShape();
    }
    void paintEvent(QPaintEvent*) override {
        // The view paints the backdrop; without a compositor the shape mask rounds the corners.
        if (!m_composited)
            QPainter(this).fillRect(rect(), palette().window());
    }

private:
    // The mask is cut from the current rect, so it has to be renewed on every resize as well as
    // when compositing changes.
    void applyShape() {
        if (m_composited) {
            clearMask();
            return;
        }
        setMask(WindowSystem::roundedShape(rect(), CloudUploadHistoryLayout::cornerRadius));
    }
    bool m_composited = false;
    std::function<void()> m_close;
    QWidget* m_content = nullptr;
};

} // namespace

// Fills in the three callbacks that are later called without a check. The other dependencies may
// stay empty and are tested where they are used.
CloudUploadHistoryWindowController::CloudUploadHistoryWindowController(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.activeVisibleFrame)
        m_deps.activeVisibleFrame = [] {
            // No screen contains the pointer when it lies in a gap between monitors, hence the
            // primary screen, and a fixed rectangle if there is no screen at all.
            QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        };
    if (!m_deps.primaryInRoot)
        m_deps.primaryInRoot = [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry() : QRect(0, 0, 1280, 800);
        };
    if (!m_deps.ownsKeyboard)
        m_deps.ownsKeyboard = [] { return QApplication::activeWindow() != nullptr; };
    if (m_deps.defaults)
        connect(m_deps.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
            // A hidden panel needs no update here, as showWindow() reads the stored position
            // itself.
            if (key == CloudUploadFloatingPositions::setting.name())
                updatePosition(storedPosition());
        });
}

// The panel has no parent widget, so it must be deleted here. Deleting a null pointer is harmless
// when nothing is open.
CloudUploadHistoryWindowController::~CloudUploadHistoryWindowController() {
    removeEscapeMonitors();
    delete m_window;
    if (g_shared == this)
        g_shared = nullptr;
}

// Without an earlier setShared() this creates a controller with empty dependencies: its panel has
// no content, opens at the center and has no Escape monitor. qApp owns it, so the application
// object must exist first.
CloudUploadHistoryWindowController& CloudUploadHistoryWindowController::shared() {
    if (!g_shared)
        g_shared = new CloudUploadHistoryWindowController(Dependencies{}, qApp);
    return *g_shared;
}

// Ownership stays with the caller.
void CloudUploadHistoryWindowController::setShared(CloudUploadHistoryWindowController* controller) {
    g_shared = controller;
}

bool CloudUploadHistoryWindowController::isPlainEscape(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Keypad and group switch are no keys a person holds.
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return qtKey == Qt::Key_Escape && held == Qt::NoModifier;
}

CloudUploadFloatingPosition CloudUploadHistoryWindowController::storedPosition() const {
    return m_deps.defaults ? CloudUploadFloatingPositions::stored(*m_deps.defaults)
                           : CloudUploadFloatingPosition::center;
}

// Rounds to the nearest pixel instead of cutting off: a left edge of 99.6 becomes 100, where a
// plain int conversion gives 99.
QRect CloudUploadHistoryWindowController::frameFor(CloudUploadFloatingPosition position,
                                                   const QRect& visibleFrameInRoot,
                                                   const QRect& primaryInRoot) {
    const QPointF topLeft = CloudUploadFloatingPositions::topLeftInRoot(
        position, CloudUploadHistoryLayout::panelSize, QRectF(visibleFrameInRoot),
        CloudUploadHistoryLayout::padding, ScreenSpace(primaryInRoot));
    return QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))),
                 CloudUploadHistoryLayout::panelSize.toSize());
}

// Both screens are queried on each call, so a move follows the pointer to whichever screen it is
// on at that moment.
QRect CloudUploadHistoryWindowController::targetFrame(CloudUploadFloatingPosition position) const {
    return frameFor(position, m_deps.activeVisibleFrame(), m_deps.primaryInRoot());
}

bool CloudUploadHistoryWindowController::isVisible() const {
    return m_window && m_window->isVisible();
}

bool CloudUploadHistoryWindowController::toggleWindow() {
    if (isVisible()) {
        closeWindow();
        return false;
    }
    showWindow();
    return true;
}

void CloudUploadHistoryWindowController::showWindow() {
    if (isVisible()) {
        updatePosition(storedPosition());
        m_window->raise();
        m_window->activateWindow();
        WindowSystem::requestActivation(m_window);
        setupEscapeMonitors();
        return;
    }
    // A panel that is still held but hidden is replaced by a fresh one.
    delete m_window;
    auto* panel = new CloudUploadHistoryPanel(targetFrame(storedPosition()), [this] { closeWindow(); });
    if (m_deps.makeView)
        panel->setContent(m_deps.makeView(*this));
    applyCornerRadius(panel, CloudUploadHistoryLayout::cornerRadius);
    // Set before setupEscapeMonitors(), since an Escape only closes the panel that m_window points
    // to.
    m_window = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
    WindowSystem::requestActivation(panel);
    setupEscapeMonitors();
}

void CloudUploadHistoryWindowController::closeWindow() {
    removeEscapeMonitors();
    if (!m_window)
        return;
    QWidget* window = m_window;
    // Cleared before hiding, so a second close returns early and a new show builds its own panel
    // while the old one awaits deletion.
    m_window = nullptr;
    window->hide();
    // Later: the close may come from one of the panel's own buttons.
    window->deleteLater();
}

void CloudUploadHistoryWindowController::updatePosition(CloudUploadFloatingPosition position) {
    if (!isVisible())
        return;
    const QRect target = targetFrame(position);
    if (m_deps.reduceMotion && m_deps.reduceMotion()) {
        m_window->setGeometry(target);
        return;
    }
    // With no start value the animation begins at the current geometry. The panel is its parent,
    // so closing midway destroys both.
    auto* move = new QPropertyAnimation(m_window, "geometry", m_window);
    move->setDuration(220);
    move->setEasingCurve(QEasingCurve::InOutQuad);
    move->setEndValue(target);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// An open message box or popup keeps Escape for itself; the panel behind it stays.
bool CloudUploadHistoryWindowController::canCloseForEscape() const {
    return isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

// Stops a running monitor first, so repeated shows never start it twice in a row.
void CloudUploadHistoryWindowController::setupEscapeMonitors() {
    removeEscapeMonitors();
    m_monitoring = true;
    if (!m_deps.escapeMonitor)
        return;
    QPointer<CloudUploadHistoryWindowController> self(this);
    // Only watches: the key still reaches the application that has the focus.
    m_deps.escapeMonitor->start([self](const KeyEvent& event) {
        // Only flag bits 16 to 31 count, minus numericPad and function. Flags of 0x100 leave 0 and
        // pass; any other bit in that range drops the key, as does auto-repeat.
        if (event.keyCode != VirtualKey::escape || event.isRepeat ||
            (event.modifierFlags & 0xFFFF0000ull & ~(EventFlags::numericPad | EventFlags::function)) != 0)
            return;
        // Queued, so the checks see the state when the call is delivered, and closeWindow()
        // doesn't stop the monitor from inside its own callback.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                // Our own windows handle the keys typed into them.
                if (!self || !self->canCloseForEscape() || self->m_deps.ownsKeyboard())
                    return;
                self->closeWindow();
            },
            Qt::QueuedConnection);
    });
}

// The flag makes this safe to call at any time: stop() is reached only after a setup.
void CloudUploadHistoryWindowController::removeEscapeMonitors() {
    if (!m_monitoring)
        return;
    m_monitoring = false;
    if (m_deps.escapeMonitor)
        m_deps.escapeMonitor->stop();
}
