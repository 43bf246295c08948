#pragma once

#include "Features/Onboarding/Components/ConfigAccessView.h"
#include "SplashScreen.h"

#include <QWidget>
#include <functional>
#include <memory>

class OnboardingLocalizationController;
class QGraphicsOpacityEffect;
class QStackedWidget;

// The splash window's content: one page at a time, the page dots while the page is a step, and
// the end of the flow, which fades the content out before asking the window to close.
class SplashOnboardingRootView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ConfigAccessView::Services configAccess;
    };

    SplashOnboardingRootView(bool needsOnboarding, SplashScreen initialScreen, QList<SplashScreen> steps,
                             std::function<void()> onDismiss, Services services, QWidget* parent = nullptr);
    ~SplashOnboardingRootView() override;

    SplashScreen currentScreen() const { return m_current; }
    QWidget* currentPage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageDots;
    void show(SplashScreen screen);
    void handleConfigAccessContinue();
    void dismiss();

    bool m_needsOnboarding;
    QList<SplashScreen> m_steps;
    std::function<void()> m_onDismiss;
    Services m_services;
    SplashScreen m_current;
    std::unique_ptr<OnboardingLocalizationController> m_localization;
    QStackedWidget* m_pages = nullptr;
    PageDots* m_dots = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    bool m_isDismissing = false;
};
