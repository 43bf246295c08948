#pragma once

#include "SplashScreen.h"

#include "Features/Onboarding/Components/ConfigAccessView.h"

#include <QHash>
#include <QWidget>

#include <functional>

class OnboardingLocalizationController;
class OnboardingSurfaceBackground;
class QGraphicsOpacityEffect;
class QStackedWidget;

// The content of the splash window: one page at a time with a slide-and-fade in the direction of
// travel, the page dots while the page is a step, and the end of the flow.
class SplashOnboardingRootView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        OnboardingLocalizationController* localization = nullptr;
        ColorScheme scheme = ColorScheme::light;
        // The configuration-folder page's own (its localization and scheme are the flow's).
        ConfigAccessView::Dependencies configAccess;
    };

    SplashOnboardingRootView(Dependencies dependencies, bool needsOnboarding, SplashScreen initialScreen,
                             std::optional<QList<SplashScreen>> onboardingSteps,
                             std::function<void()> onDismiss, QWidget* parent = nullptr);

    SplashScreen currentScreen() const { return m_currentScreen; }
    std::optional<SplashPageDots> pageDots() const { return splashPageDots(m_steps, m_currentScreen); }
    QWidget* currentPage() const;
    // Moves to a page; false when that page is not part of this build.
    bool navigate(SplashScreen target, bool forward);
    // Fades the content out and asks the window to close.
    void dismiss();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* page(SplashScreen screen);
    void handleConfigAccessContinue();

    Dependencies m_deps;
    bool m_needsOnboarding;
    QList<SplashScreen> m_steps;
    SplashScreen m_currentScreen;
    std::function<void()> m_onDismiss;
    OnboardingSurfaceBackground* m_background = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_dots = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QHash<int, QWidget*> m_pages;
    bool m_isDismissing = false;
};
