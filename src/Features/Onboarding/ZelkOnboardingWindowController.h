#pragma once

#include "ZelkOnboardingView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class QScreen;

// Makes, fits, animates and closes the feature-overview panel: one window at a time, 600 × 720 at
// most, centred on its screen, moved by its top 60 px, not resizable by the user.
class ZelkOnboardingWindowController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // What each new panel's content is built with.
        std::function<ZelkOnboardingView::Dependencies()> viewDependencies;
        std::function<bool()> reduceMotion;
        // The fades and the scale-in run only where they can be seen: under a compositing manager.
        std::function<bool()> canAnimate;
    };

    explicit ZelkOnboardingWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~ZelkOnboardingWindowController() override;

    // Set by the application at start-up.
    static ZelkOnboardingWindowController& shared();
    static void setShared(ZelkOnboardingWindowController* controller);

    // Presents the panel, or brings the shown one forward.
    void show();
    // Closes with the dismiss fade where motion runs.
    void dismiss();

    QWidget* window() const { return m_window; }
    ZelkOnboardingView* view() const { return m_view; }
    bool isPresenting() const { return m_isPresenting; }

    // Run after every close of the panel.
    std::function<void()> onClose;

    // The visible frame of a screen (else the primary, else the fallback) in the y-up space, and
    // the panel's frame on it in root coordinates.
    static QRectF visibleFrame(QScreen* screen);
    static QRect preferredFrame(QScreen* screen);

Q_SIGNALS:
    void closed();

private:
    QWidget* makeWindow();
    void presentAnimated();
    void windowWillClose(QWidget* window);
    void fitToScreen();
    bool motionRuns() const;

    Dependencies m_deps;
    QPointer<QWidget> m_window;
    ZelkOnboardingView* m_view = nullptr;
    bool m_isPresenting = false;
};
