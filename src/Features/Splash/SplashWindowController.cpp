#include "SplashWindowController.h"

#include "SplashWindow.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
SplashWindowController* sharedController = nullptr;

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

SplashWindowController::SplashWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {}

SplashWindowController::~SplashWindowController() {
    if (sharedController == this)
        sharedController = nullptr;
    delete m_splashWindow;
}

SplashWindowController& SplashWindowController::shared() {
    Q_ASSERT(sharedController);
    return *sharedController;
}

void SplashWindowController::setShared(SplashWindowController* controller) {
    sharedController = controller;
}

bool SplashWindowController::hasCompletedOnboarding() const {
    return m_deps.defaults && m_deps.defaults->boolValue(onboardingCompletedKey);
}

void SplashWindowController::show(bool forceOnboarding) {
    if (!forceOnboarding && hasCompletedOnboarding() && m_deps.hasPermission && m_deps.hasPermission())
        return;
    if (m_deps.showOnboardingPanel)
        m_deps.showOnboardingPanel();
}

void SplashWindowController::showConfigurationAccess() {
    showWindow(false, SplashScreen::configAccess, QList<SplashScreen>{SplashScreen::configAccess});
}

void SplashWindowController::showWindow(bool forceOnboarding, SplashScreen initialScreen,
                                        std::optional<QList<SplashScreen>> steps) {
    if (!QGuiApplication::primaryScreen()) {
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Splash skipped because main screen is unavailable"));
        return;
    }
    if (initialScreen == SplashScreen::splash && !forceOnboarding && m_deps.defaults) {
        if (m_deps.defaults->boolValue(skipOnceKey) && hasCompletedOnboarding()) {
            logDebug(DiagnosticLogCategory::ui,
                     QStringLiteral("Splash skipped once after onboarding relaunch"));
            m_deps.defaults->remove(skipOnceKey);
            return;
        }
        if (hasCompletedOnboarding() && m_deps.defaults->boolValue(splashSkippedKey)) {
            logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash skipped by user preference"));
            return;
        }
    }
    // A second request while a window shows brings it forward rather than orphaning it.
    if (m_splashWindow) {
        m_splashWindow->raise();
        m_splashWindow->activateWindow();
        WindowSystem::requestActivation(m_splashWindow);
        return;
    }
    const ColorScheme scheme = m_deps.colorScheme ? m_deps.colorScheme() : ColorScheme::light;
    auto* window = new SplashWindow(scheme);
    m_splashWindow = window;
    QPointer<SplashWindowController> self(this);
    window->onClose = [self, window] {
        if (self)
            self->windowClosed(window);
    };
    const bool needsOnboarding = forceOnboarding || !hasCompletedOnboarding();
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Splash window presenting"),
            LogContext{{QStringLiteral("forceOnboarding"), flag(forceOnboarding)},
                       {QStringLiteral("needsOnboarding"), flag(needsOnboarding)},
                       {QStringLiteral("initialScreen"), toRaw(initialScreen)}});
    auto* root = new SplashOnboardingRootView(
        m_deps.flowDependencies ? m_deps.flowDependencies() : SplashOnboardingRootView::Dependencies{},
        needsOnboarding, initialScreen, std::move(steps), [self] {
            if (self)
                self->dismiss();
        });
    m_root = root;
    window->attachContent(root);
    const bool fade = m_deps.canAnimate && m_deps.canAnimate();
    window->setWindowOpacity(fade ? 0.0 : 1.0);
    window->show();
    window->raise();
    window->activateWindow();
    if (fade)
        QTimer::singleShot(100, this, [window = QPointer<SplashWindow>(window)] {
            if (!window)
                return;
            auto* in = new QPropertyAnimation(window, "windowOpacity", window);
            in->setDuration(500);
            in->setEasingCurve(QEasingCurve::OutQuad);
            in->setEndValue(1.0);
            in->start(QAbstractAnimation::DeleteWhenStopped);
        });
}

void SplashWindowController::dismiss() {
    if (!m_splashWindow)
        return;
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Splash window dismiss requested"));
    QPointer<SplashWindow> window = m_splashWindow;
    const auto close = [window] {
        if (window)
            window->close();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash window dismissed"));
    };
    if (!(m_deps.canAnimate && m_deps.canAnimate())) {
        close();
        return;
    }
    auto* out = new QPropertyAnimation(window, "windowOpacity", window);
    out->setDuration(400);
    out->setEasingCurve(QEasingCurve::InQuad);
    out->setEndValue(0.0);
    connect(out, &QPropertyAnimation::finished, this, close);
    out->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplashWindowController::windowClosed(SplashWindow* window) {
    if (window != m_splashWindow)
        return;
    m_splashWindow = nullptr;
    m_root = nullptr;
    window->deleteLater();
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash window closed"));
}
