#pragma once

#include "ZelkOnboardingView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>

class OnboardingLocalizationController;
class QScreen;
class ZelkOnboardingPanel;

// Makes, fits, animates and closes the first-run onboarding panel. One per process.
class ZelkOnboardingWindowController : public QObject {
    Q_OBJECT
public:
    struct Wiring {
        // What a new view reads and asks.
        std::function<ZelkOnboardingView::Services()> services;
        // Connects the published permission state to the view's refresh.
        std::function<void(ZelkOnboardingView&)> observe;
        // Asked at every presentation.
        std::function<bool()> reduceMotion;
        // The application shows in the task bar while the panel is up, and goes back after it closes
        // unless something else needs it.
        std::function<void()> activateApplication;
        std::function<void(const QWidget* closing)> revertActivation;
    };

    explicit ZelkOnboardingWindowController(Wiring wiring, QObject* parent = nullptr);
    ~ZelkOnboardingWindowController() override;
    static ZelkOnboardingWindowController& shared();
    static void setShared(ZelkOnboardingWindowController* controller);

    // Presents the panel, or brings the shown one forward.
    void show();
    bool isShown() const;
    QWidget* window() const;

    // The panel's frame in the y-up space: the preferred size fitted into `visibleFrame` less the
    // margins (never below 1 × 1), centred, every value rounded.
    static QRectF preferredFrame(const QRectF& visibleFrame);
    // The same for a screen, in root coordinates; the 1440 × 900 fallback without any screen.
    static QRect preferredRootFrame(const QScreen* screen);

private:
    ZelkOnboardingPanel* makeWindow();
    void presentAnimated(const QRect& frame);
    void runOpening(const QRect& frame);
    void dismissAnimated();
    void windowWillClose();
    void windowDidChangeScreen();
    bool animates() const;

    Wiring m_wiring;
    QPointer<ZelkOnboardingPanel> m_window;
    std::unique_ptr<OnboardingLocalizationController> m_localization;
    bool m_isPresenting = false;
};
