#include "ZelkOnboardingWindowController.h"

#include "DesignSystem/ZelkMotion.h"
#include "DesignSystem/ZelkOnboardingMetrics.h"

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <tuple>

#include <cmath>

namespace {

ZelkOnboardingWindowController* sharedController = nullptr;

ScreenSpace screenSpace() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? primary->geometry() : QRect());
}

class ZelkOnboardingPanel : public QWidget {
public:
    explicit ZelkOnboardingPanel(std::function<void(QWidget*)> willClose)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint),
          m_willClose(std::move(willClose)) {}

protected:
    // The top 60 px band moves the window.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && event->position().y() < 60 && windowHandle()) {
            windowHandle()->startSystemMove();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (m_willClose)
            m_willClose(this);
        QWidget::closeEvent(event);
    }

private:
    std::function<void(QWidget*)> m_willClose;
};

} // namespace

ZelkOnboardingWindowController::ZelkOnboardingWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {}

ZelkOnboardingWindowController::~ZelkOnboardingWindowController() {
    if (sharedController == this)
        sharedController = nullptr;
    delete m_window;
}

ZelkOnboardingWindowController& ZelkOnboardingWindowController::shared() {
    Q_ASSERT(sharedController);
    return *sharedController;
}

void ZelkOnboardingWindowController::setShared(ZelkOnboardingWindowController* controller) {
    sharedController = controller;
}

QRectF ZelkOnboardingWindowController::visibleFrame(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (!screen)
        return ZelkOnboardingMetrics::fallbackVisibleFrame;
    return screenSpace().fromRoot(QRectF(screen->availableGeometry()));
}

QRect ZelkOnboardingWindowController::preferredFrame(QScreen* screen) {
    const QRectF yUp = ZelkOnboardingMetrics::preferredFrame(visibleFrame(screen));
    return screenSpace().toRoot(yUp).toAlignedRect();
}

bool ZelkOnboardingWindowController::motionRuns() const {
    if (m_deps.canAnimate && !m_deps.canAnimate())
        return false;
    return !(m_deps.reduceMotion && m_deps.reduceMotion());
}

QWidget* ZelkOnboardingWindowController::makeWindow() {
    QPointer<ZelkOnboardingWindowController> self(this);
    auto* window = new ZelkOnboardingPanel([self](QWidget* w) {
        if (self)
            self->windowWillClose(w);
    });
    window->setObjectName(QStringLiteral("zelkOnboardingPanel"));
    window->setWindowTitle(QStringLiteral("Zelk Rovozizoro"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    ZelkOnboardingView::Dependencies viewDeps =
        m_deps.viewDependencies ? m_deps.viewDependencies() : ZelkOnboardingView::Dependencies{};
    m_view = new ZelkOnboardingView(
        std::move(viewDeps),
        [self] {
            if (self)
                self->dismiss();
        },
        window);
    layout->addWidget(m_view);
    const QRect frame = preferredFrame(nullptr);
    window->setFixedSize(frame.size());
    window->move(frame.topLeft());
    return window;
}

void ZelkOnboardingWindowController::show() {
    if (!m_window)
        m_window = makeWindow();
    if (m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
        WindowSystem::requestActivation(m_window);
    } else {
        const QRect frame = preferredFrame(m_window->screen());
        m_window->setFixedSize(frame.size());
        m_window->move(frame.topLeft());
        const bool animate = motionRuns();
        m_window->setWindowOpacity(animate ? 0.0 : 1.0);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        if (QWindow* handle = m_window->windowHandle())
            connect(handle, &QWindow::screenChanged, this, &ZelkOnboardingWindowController::fitToScreen,
                    Qt::UniqueConnection);
        if (animate)
            presentAnimated();
    }
    // Once more a moment later: the window manager may not have mapped it yet.
    QTimer::singleShot(120, this, [this] {
        if (!m_window || !m_window->isVisible())
            return;
        m_window->raise();
        m_window->activateWindow();
        WindowSystem::requestActivation(m_window);
    });
}

void ZelkOnboardingWindowController::presentAnimated() {
    const ZelkMotionSpec spec = ZelkMotionSpec::present();
    m_isPresenting = true;
    const QRect target = m_window->geometry();
    // 98 % about the same centre, in whole pixels.
    const QRect start(static_cast<int>(std::round(target.center().x() + 0.5 - target.width() * 0.49)),
                      static_cast<int>(std::round(target.center().y() + 0.5 - target.height() * 0.49)),
                      static_cast<int>(std::round(target.width() * 0.98)),
                      static_cast<int>(std::round(target.height() * 0.98)));
    m_window->setMinimumSize(0, 0);
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_window->setGeometry(start);
    auto* group = new QParallelAnimationGroup(this);
    for (const auto& [property, from, to] :
         {std::tuple<const char*, QVariant, QVariant>{"windowOpacity", 0.0, 1.0},
          std::tuple<const char*, QVariant, QVariant>{"geometry", start, target}}) {
        auto* a = new QPropertyAnimation(m_window, property, group);
        a->setDuration(static_cast<int>(spec.duration * 1000));
        a->setEasingCurve(spec.curve);
        a->setStartValue(from);
        a->setEndValue(to);
        group->addAnimation(a);
    }
    QPointer<QWidget> window = m_window;
    connect(group, &QParallelAnimationGroup::finished, this, [this, window, target] {
        // The end state holds even when the animation was cut short.
        if (window) {
            window->setWindowOpacity(1.0);
            window->setGeometry(target);
            window->setFixedSize(target.size());
        }
        m_isPresenting = false;
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZelkOnboardingWindowController::dismiss() {
    if (!m_window)
        return;
    if (!motionRuns()) {
        m_window->close();
        return;
    }
    const ZelkMotionSpec spec = ZelkMotionSpec::dismiss();
    auto* fade = new QPropertyAnimation(m_window, "windowOpacity", this);
    fade->setDuration(static_cast<int>(spec.duration * 1000));
    fade->setEasingCurve(spec.curve);
    fade->setEndValue(0.0);
    QPointer<QWidget> window = m_window;
    connect(fade, &QPropertyAnimation::finished, this, [window] {
        if (window) {
            window->close();
            window->setWindowOpacity(1.0);
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZelkOnboardingWindowController::fitToScreen() {
    if (!m_window || m_isPresenting)
        return;
    const QRect frame = preferredFrame(m_window->screen());
    // Only a change of size refits: a panel the user dragged keeps its place.
    if (frame.size() != m_window->size()) {
        m_window->setFixedSize(frame.size());
        m_window->move(frame.topLeft());
    }
}

void ZelkOnboardingWindowController::windowWillClose(QWidget* window) {
    if (window != m_window)
        return;
    m_window = nullptr;
    m_view = nullptr;
    window->deleteLater();
    Q_EMIT closed();
    if (onClose)
        onClose();
}
