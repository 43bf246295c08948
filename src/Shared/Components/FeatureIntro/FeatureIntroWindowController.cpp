#include "FeatureIntroWindowController.h"

#include "FeatureIntroView.h"
#include "Platform/WindowSystem/DragToMove.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Shared/Localization/Texts/WhatsNew.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace {

// Frameless: dragging its background moves it; every close is reported.
class FeatureIntroWindow : public QWidget {
public:
    std::function<void()> onClose;

    // An ordinary window kept above, not a tool window: a tool window is transient for the whole
    // application, and the window manager keeps it above every other window of ours for good.
    FeatureIntroWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setWindowTitle(L10n::WhatsNew::windowTitle());
        WindowSystem::makeTranslucent(this, [this](bool composited) {
            setProperty(FeatureIntroView::compositedProperty, composited);
            update();
            for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                child->update();
        });
        WindowSystem::setShownInTaskbar(this, false);
        setFixedSize(FeatureIntroView::cardSize);
        DragToMove::install(this);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // No title bar to close it by: Escape does, as in a dialog.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && onClose)
            onClose();
    }
};

} // namespace

FeatureIntroWindowController::FeatureIntroWindowController(QList<FeatureIntroScreen> screens, QObject* parent)
    : QObject(parent) {
    auto* window = new FeatureIntroWindow;
    m_window = window;
    QPointer<FeatureIntroWindowController> self(this);
    auto* view = new FeatureIntroView(
        std::move(screens),
        [self] {
            if (self)
                self->close();
        },
        window);
    view->setGeometry(window->rect());
    window->onClose = [self] {
        if (self)
            Q_EMIT self->windowWillClose();
    };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

FeatureIntroWindowController::~FeatureIntroWindowController() {
    delete m_window.data();
}

void FeatureIntroWindowController::show() {
    if (!m_window)
        return;
    if (!m_window->isVisible()) {
        m_shownBefore.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window && w->isVisible())
                m_shownBefore << w;
        connect(qApp, &QGuiApplication::focusWindowChanged, this,
                &FeatureIntroWindowController::yieldToLaterWindows, Qt::UniqueConnection);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    WindowSystem::requestActivation(m_window);
}

void FeatureIntroWindowController::yieldToLaterWindows() {
    const QWindow* focused = QGuiApplication::focusWindow();
    if (!m_window || !focused)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == m_window || w->windowHandle() != focused || w->windowType() != Qt::Window ||
            m_shownBefore.contains(w))
            continue;
        disconnect(qApp, &QGuiApplication::focusWindowChanged, this,
                   &FeatureIntroWindowController::yieldToLaterWindows);
        WindowSystem::setKeptAbove(m_window, false);
        // The window manager may put a window that leaves the upper layer at the top of the
        // ordinary one: the active window goes over it again.
        w->raise();
        return;
    }
}

void FeatureIntroWindowController::close() {
    if (m_window)
        m_window->close();
}
