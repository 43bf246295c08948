#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QSizeF>
#include <QWidget>

#include <functional>

// The paged onboarding's window: 85 % of the screen's visible area, at most 1200 × 800, at least
// 700 × 500, centred, opaque in the appearance's background colour.
class SplashWindow : public QWidget {
public:
    explicit SplashWindow(ColorScheme scheme, QWidget* parent = nullptr);

    static QSizeF windowSize(const QSizeF& visible);
    // Hosts the flow's content, filling the window.
    void attachContent(QWidget* content);
    // Run for every close, the title bar's included.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;
};
