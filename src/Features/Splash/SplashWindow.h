#pragma once

#include <QWidget>
#include <functional>

class QScreen;

// The paged onboarding's window: 85 % of the screen's work area, at most 1200 × 800 and at least
// 700 × 500, centred, opaque in the appearance's background.
class SplashWindow : public QWidget {
public:
    explicit SplashWindow(const QScreen* screen);

    // The size for a work area of `visible`, in points.
    static QSizeF windowSize(const QSizeF& visible);

    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
