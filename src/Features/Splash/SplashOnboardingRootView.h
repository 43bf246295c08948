#pragma once

#include "Features/Onboarding/Components/ConfigAccessView.h"
#include "Features/Onboarding/Components/PermissionsView.h"
#include "Features/Onboarding/Components/ShortcutsView.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "SplashScreen.h"

#include <QWidget>
#include <expected>
#include <functional>
#include <memory>

class OnboardingLocalizationController;
class UserDefaults;
class QStackedWidget;

// The splash window's content: one page at a time, the page dots while the page is a step, and
// the end of the flow, which fades the content out before asking the window to close.
class SplashOnboardingRootView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ConfigAccessView::Services configAccess;
        ShortcutsView::Services shortcuts;
        PermissionsView::Services permissions;
        // Where the flow and its pages store their flags; the standard defaults when none.
        UserDefaults* defaults = nullptr;
        // The language the flow previews and commits; the shared manager when none.
        AppLanguageManager* languages = nullptr;
        std::function<void()> enableShortcuts;
        std::function<void()> openPreferences;
        std::function<QStringList()> captureShortcuts;
        // Replaces the process with one in the committed language; the manager's relaunch when none.
        std::function<std::expected<void, AppRelaunchError>()> relaunch;
        // Whether the desktop asks for reduced motion: pages then change and the flow ends without
        // slides, fades or moving dots. Motion when unset.
        std::function<bool()> reducesMotion;
    };

    SplashOnboardingRootView(bool needsOnboarding, SplashScreen initialScreen, QList<SplashScreen> steps,
                             std::function<void()> onDismiss, Services services, QWidget* parent = nullptr);
    ~SplashOnboardingRootView() override;

    SplashScreen currentScreen() const { return m_current; }
    QWidget* currentPage() const;
    OnboardingLocalizationController& localization() const { return *m_localization; }
    bool isCompletingOnboarding() const { return m_isCompletingOnboarding; }
    // No page is sliding and the dots stand still.
    bool isSettled() const;
    // How far the dots' fill has moved to the current dot, 0 to 1.
    double dotsFillProgress() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageDots;
    class TransitionLayer;
    enum class Direction { forward, backward };
    QWidget* makePage(SplashScreen screen);
    void showPage(SplashScreen screen);
    void navigate(SplashScreen target, Direction direction);
    bool reducesMotion() const;
    void rebuildCurrentPage();
    void handleSplashContinue(bool skipSplash);
    void handleConfigAccessContinue();
    void handleComplete();
    void dismiss();
    void fadeOut(std::function<void()> completion);
    UserDefaults& defaults() const;

    bool m_needsOnboarding;
    QList<SplashScreen> m_steps;
    std::function<void()> m_onDismiss;
    Services m_services;
    SplashScreen m_current;
    std::unique_ptr<OnboardingLocalizationController> m_localization;
    QStackedWidget* m_pages = nullptr;
    PageDots* m_dots = nullptr;
    TransitionLayer* m_transition = nullptr;
    bool m_pagesShown = false;
    bool m_isDismissing = false;
    bool m_isCompletingOnboarding = false;
};
