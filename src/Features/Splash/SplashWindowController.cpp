/*
 * Decides whether an onboarding window appears and runs the life of the paged one. The ordinary
 * entry, show, hands over to the onboarding panel, while showWindow builds a SplashWindow around a
 * SplashOnboardingRootView. The pages end the flow through dismiss, which fades the window where
 * it can and then closes it. Closing by any route runs onClose, which clears m_splashWindow and
 * schedules the deletion, so the next request builds a new window.
 */
#include "SplashWindowController.h"

#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashSettings.h"
#include "OnboardingFlowView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "SplashWindow.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Not owned: setShared stores the pointer and leaves the controller's lifetime to its creator. It
// has to be set before the first call to shared().
SplashWindowController* sharedController = nullptr;
}

SplashWindowController::SplashWindowController(UserDefaults& defaults,
                                               std::function<bool()> hasScreenCapturePermission,
                                               ZelkOnboardingWindowController& onboarding,
                                               SplashOnboardingRootView::Services pages, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_hasPermission(std::move(hasScreenCapturePermission)),
      m_onboarding(onboarding), m_pages(std::move(pages)) {
    // Pages given no settings store share the controller's, so both sides read and write the same
    // flags.
    if (!m_pages.defaults)
        m_pages.defaults = &m_defaults;
}

SplashWindowController& SplashWindowController::shared() {
    Q_ASSERT(sharedController);
    return *sharedController;
}

void SplashWindowController::setShared(SplashWindowController* controller) {
    sharedController = controller;
}

void SplashWindowController::show(bool forceOnboarding) {
    // All conditions must hold to stay silent. An unset permission callback counts as not
    // permitted, so the panel then shows even after completed onboarding.
    if (!forceOnboarding && m_defaults.boolValue(SplashSettings::onboardingCompleted.name()) &&
        m_hasPermission && m_hasPermission())
        return;
    m_onboarding.show();
}

void SplashWindowController::showConfigurationAccess() {
    // Because the first page is not the splash, the skip flags tested in showWindow cannot
    // suppress this request.
    showWindow(false, SplashScreen::configAccess, QList<SplashScreen>{SplashScreen::configAccess});
}

QWidget* SplashWindowController::splashWindow() const {
    return m_splashWindow;
}

void SplashWindowController::showWindow(bool forceOnboarding, SplashScreen initialScreen,
                                        const std::optional<QList<SplashScreen>>& steps) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Splash skipped because main screen is unavailable"));
        return;
    }
    const bool completed = OnboardingFlowView::hasCompletedOnboarding(m_defaults);
    // Only an unforced request for the splash itself can be skipped; a request for another page
    // goes straight on to the window.
    if (initialScreen == SplashScreen::splash && !forceOnboarding) {
        const auto& skipOnce = SplashSettings::skipOnceAfterOnboardingRelaunch;
        // The one-time flag is tested before the lasting preference and removed when it takes
        // effect, so it suppresses a single splash. If onboarding is not completed, the flag stays
        // stored and the splash is shown.
        if (m_defaults.boolValue(skipOnce.name()) && completed) {
            logDebug(DiagnosticLogCategory::ui,
                     QStringLiteral("Splash skipped once after onboarding relaunch"));
            skipOnce.remove(m_defaults);
            return;
        }
        if (completed && m_defaults.boolValue(SplashSettings::splashSkipped.name())) {
            logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash skipped by user preference"));
            return;
        }
    }
    // A second request raises the shown window rather than orphaning it.
    if (m_splashWindow) {
        m_splashWindow->raise();
        m_splashWindow->activateWindow();
        WindowSystem::requestActivation(m_splashWindow);
        return;
    }
    auto* window = new SplashWindow(screen);
    m_splashWindow = window;
    const bool needsOnboarding = forceOnboarding || !completed;
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Splash window presenting"),
            LogContext{{QStringLiteral("forceOnboarding"),
                        forceOnboarding ? QStringLiteral("true") : QStringLiteral("false")},
                       {QStringLiteral("needsOnboarding"),
                        needsOnboarding ? QStringLiteral("true") : QStringLiteral("false")},
                       {QStringLiteral("initialScreen"), toRaw(initialScreen)}});
    // The window may outlive the controller, so its callbacks hold a guarded pointer and do
    // nothing once the controller is gone.
    QPointer<SplashWindowController> self(this);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The services are passed by value, leaving m_pages intact for a later window. Absent steps
    // become an empty list.
    layout->addWidget(new SplashOnboardingRootView(
        needsOnboarding, initialScreen, steps.value_or(QList<SplashScreen>{}),
        [self] {
            if (self)
                self->dismiss();
        },
        m_pages, window));
    window->onClose = [self, window] {
        if (!self)
            return;
        // Clears the pointer only if it still refers to this window, so a late close cannot make
        // the controller forget another one.
        if (self->m_splashWindow == window)
            self->m_splashWindow = nullptr;
        // This runs inside the window's own closeEvent, so deleting it at once would destroy an
        // object whose method is still executing.
        window->deleteLater();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash window closed"));
    };
    // The window fades only where a compositing manager can show it.
    const bool fades = WindowSystem::hasCompositingManager();
    // Set before show(), or the window would flash at full strength before its fade.
    window->setWindowOpacity(fades ? 0.0 : 1.0);
    window->show();
    window->raise();
    window->activateWindow();
    if (fades) {
        QPointer<SplashWindow> shown(window);
        // The window is the timer's context, so the call is dropped if the window is destroyed
        // within the 100 ms. With no start value set, the animation begins at the current opacity.
        QTimer::singleShot(100, window, [shown] {
            auto* in = new QPropertyAnimation(shown, "windowOpacity", shown);
            in->setDuration(500);
            in->setEasingCurve(QEasingCurve::OutCubic);
            in->setEndValue(1.0);
            in->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
}

void SplashWindowController::dismiss() {
    SplashWindow* window = m_splashWindow;
    if (!window)
        return;
    logInfo(DiagnosticLogCategory::ui, QStringLiteral("Splash window dismiss requested"));
    // Without compositing a fade would only delay the close by 400 ms with nothing to see.
    if (!WindowSystem::hasCompositingManager()) {
        window->close();
        return;
    }
    QPointer<SplashWindow> shown(window);
    auto* out = new QPropertyAnimation(window, "windowOpacity", window);
    out->setDuration(400);
    out->setEasingCurve(QEasingCurve::InCubic);
    out->setEndValue(0.0);
    // Closing, rather than deleting, sends the window through closeEvent and onClose, where the
    // controller's pointer is cleared.
    connect(out, &QAbstractAnimation::finished, window, [shown] {
        if (shown)
            shown->close();
    });
    out->start(QAbstractAnimation::DeleteWhenStopped);
}
