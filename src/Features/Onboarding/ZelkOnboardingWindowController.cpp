#include "ZelkOnboardingWindowController.h"

#include "DesignSystem/ZelkMotionSpec.h"
#include "DesignSystem/ZelkOnboardingMetrics.h"
#include "Managers/OnboardingLocalizationController.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "ZelkOnboardingPanel.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace {

ZelkOnboardingWindowController* sharedController = nullptr;

QRectF rootToYUp(const QRectF& root) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? primary->geometry() : QRect()).fromRoot(root);
}

QRect yUpToRoot(const QRectF& global) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? primary->geometry() : QRect()).toRoot(global).toRect();
}

constexpr double openingScale = 0.98;

// `rect` at `scale` about its centre, as the opening shows it.
QRect scaledAboutCentre(const QRect& rect, double scale) {
    const QSize size(static_cast<int>(std::round(rect.width() * scale)),
                     static_cast<int>(std::round(rect.height() * scale)));
    return {rect.topLeft() + QPoint((rect.width() - size.width()) / 2, (rect.height() - size.height()) / 2),
            size};
}

} // namespace

ZelkOnboardingWindowController::ZelkOnboardingWindowController(Wiring wiring, QObject* parent)
    : QObject(parent), m_wiring(std::move(wiring)) {}

ZelkOnboardingWindowController::~ZelkOnboardingWindowController() {
    delete m_window.data();
    if (sharedController == this)
        sharedController = nullptr;
}

ZelkOnboardingWindowController& ZelkOnboardingWindowController::shared() {
    Q_ASSERT(sharedController);
    return *sharedController;
}

void ZelkOnboardingWindowController::setShared(ZelkOnboardingWindowController* controller) {
    sharedController = controller;
}

QRectF ZelkOnboardingWindowController::preferredFrame(const QRectF& visible) {
    const double margin = ZelkOnboardingMetrics::screenMargin;
    const double availableWidth = std::max(1.0, visible.width() - 2 * margin);
    const double availableHeight = std::max(1.0, visible.height() - 2 * margin);
    const double width = std::round(std::min(availableWidth, ZelkOnboardingMetrics::windowSize.width()));
    const double height = std::round(std::min(availableHeight, ZelkOnboardingMetrics::windowSize.height()));
    const double x = std::round(visible.center().x() - width / 2);
    const double y = std::round(visible.center().y() - height / 2);
    return QRectF(x, y, width, height);
}

QRect ZelkOnboardingWindowController::preferredRootFrame(const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    const QRectF visible = screen ? rootToYUp(QRectF(screen->availableGeometry())) : QRectF(0, 0, 1440, 900);
    return yUpToRoot(preferredFrame(visible));
}

bool ZelkOnboardingWindowController::isShown() const {
    return m_window && m_window->isVisible();
}

QWidget* ZelkOnboardingWindowController::window() const {
    return m_window;
}

bool ZelkOnboardingWindowController::animates() const {
    // Fades need a compositing manager; without one the panel shows and closes at once.
    return WindowSystem::hasCompositingManager() && !(m_wiring.reduceMotion && m_wiring.reduceMotion());
}

ZelkOnboardingPanel* ZelkOnboardingWindowController::makeWindow() {
    auto* panel = new ZelkOnboardingPanel;
    const QRect frame = preferredRootFrame(nullptr);
    panel->setFixedSize(frame.size());
    panel->move(frame.topLeft());
    // The panel never changes the pick: the row's labels follow the running language's choice.
    m_localization = std::make_unique<OnboardingLocalizationController>();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<ZelkOnboardingWindowController> self(this);
    auto* content = new ZelkOnboardingView(
        m_wiring.services ? m_wiring.services() : ZelkOnboardingView::Services{},
        [self] {
            if (self && self->m_window)
                self->dismissAnimated();
        },
        *m_localization, panel);
    layout->addWidget(content);
    if (m_wiring.observe)
        m_wiring.observe(*content);
    panel->onClose = [self] {
        if (self)
            self->windowWillClose();
    };
    panel->onScreenChanged = [self] {
        if (self)
            self->windowDidChangeScreen();
    };
    return panel;
}

void ZelkOnboardingWindowController::show() {
    if (m_wiring.activateApplication)
        m_wiring.activateApplication();
    if (!m_window)
        m_window = makeWindow();
    ZelkOnboardingPanel* panel = m_window;
    if (panel->isVisible()) {
        panel->raise();
        panel->activateWindow();
        WindowSystem::requestActivation(panel);
    } else {
        const QRect frame = preferredRootFrame(panel->screen());
        const bool animated = animates();
        // Animated, the window manager frames it at the opening's first size, so that the opening
        // starts from where the panel already is.
        const QRect first = animated ? scaledAboutCentre(frame, openingScale) : frame;
        panel->setFixedSize(first.size());
        panel->move(first.topLeft());
        panel->setWindowOpacity(animated ? 0.0 : 1.0);
        panel->show();
        panel->raise();
        panel->activateWindow();
        if (animated)
            presentAnimated(frame);
    }
    QPointer<ZelkOnboardingWindowController> self(this);
    QTimer::singleShot(120, this, [self] {
        if (!self || !self->m_window)
            return;
        self->m_window->raise();
        self->m_window->activateWindow();
        WindowSystem::requestActivation(self->m_window);
    });
}

void ZelkOnboardingWindowController::presentAnimated(const QRect& frame) {
    m_isPresenting = true;
    QPointer<ZelkOnboardingWindowController> self(this);
    QPointer<ZelkOnboardingPanel> window(m_window);
    WindowSystem::whenMapped(m_window->windowHandle(), [self, window, frame] {
        if (self && window && self->m_window == window)
            self->runOpening(frame);
    });
}

void ZelkOnboardingWindowController::runOpening(const QRect& frame) {
    ZelkOnboardingPanel* panel = m_window;
    // The steps place the client, inside the frame the window manager has drawn by now: the frame
    // at `frame` puts it there. A step placed by the frame's corner is read through Qt's idea of
    // the frame's size, none before the window is managed, and leaves the panel a title bar off.
    const QMargins margins = panel->windowHandle()->frameMargins();
    const QRect target(frame.topLeft() + QPoint(margins.left(), margins.top()), frame.size());
    const ZelkMotionSpec spec = ZelkMotionSpec::present();
    auto* group = new QParallelAnimationGroup(panel);
    auto* fade = new QPropertyAnimation(panel, "windowOpacity", group);
    fade->setDuration(spec.durationMs());
    fade->setEasingCurve(spec.curve);
    fade->setEndValue(1.0);
    // 98 % about the same centre, growing to the full frame.
    auto* grow = new QVariantAnimation(group);
    grow->setDuration(spec.durationMs());
    grow->setEasingCurve(spec.curve);
    grow->setStartValue(openingScale);
    grow->setEndValue(1.0);
    // One request a step: the size bounds span the opening's sizes until it ends.
    panel->setMinimumSize(scaledAboutCentre(target, openingScale).size());
    panel->setMaximumSize(target.size());
    QPointer<ZelkOnboardingPanel> window(panel);
    const auto apply = [window, target](double scale) {
        if (window)
            window->setGeometry(scaledAboutCentre(target, scale));
    };
    apply(openingScale);
    connect(grow, &QVariantAnimation::valueChanged, panel,
            [apply](const QVariant& v) { apply(v.toDouble()); });
    QPointer<ZelkOnboardingWindowController> self(this);
    connect(group, &QAbstractAnimation::finished, panel, [self, window, target, apply] {
        apply(1.0); // the end state holds even when the animation was cut short
        if (window) {
            window->setFixedSize(target.size());
            window->setWindowOpacity(1.0);
        }
        if (self)
            self->m_isPresenting = false;
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZelkOnboardingWindowController::dismissAnimated() {
    ZelkOnboardingPanel* panel = m_window;
    if (!panel)
        return;
    if (!animates()) {
        panel->close();
        return;
    }
    const ZelkMotionSpec spec = ZelkMotionSpec::dismiss();
    auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(spec.durationMs());
    fade->setEasingCurve(spec.curve);
    fade->setEndValue(0.0);
    QPointer<ZelkOnboardingPanel> window(panel);
    connect(fade, &QAbstractAnimation::finished, panel, [window] {
        if (!window)
            return;
        window->close();
        window->setWindowOpacity(1.0);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZelkOnboardingWindowController::windowWillClose() {
    // Every close forgets the panel: the next show builds a new window and view.
    if (ZelkOnboardingPanel* panel = m_window) {
        m_window = nullptr;
        if (m_wiring.revertActivation)
            m_wiring.revertActivation(panel);
        panel->deleteLater();
    }
    m_isPresenting = false;
}

void ZelkOnboardingWindowController::windowDidChangeScreen() {
    ZelkOnboardingPanel* panel = m_window;
    if (!panel || m_isPresenting)
        return;
    const QRect frame = preferredRootFrame(panel->screen());
    // Only a change of size refits; a panel the user dragged keeps its place otherwise.
    if (frame.size() != panel->size()) {
        panel->setFixedSize(frame.size());
        panel->move(frame.topLeft());
    }
}
