/*
 * Builds the top-level window for the paged onboarding, sized and centred from the screen's work
 * area, and reports an accepted close through onClose.
 */
#include "SplashWindow.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Shared/Localization/Texts/Splash.h"

#include <QCloseEvent>
#include <QScreen>
#include <algorithm>

QSizeF SplashWindow::windowSize(const QSizeF& visible) {
    return {std::min(visible.width() * 0.85, 1200.0), std::min(visible.height() * 0.85, 800.0)};
}

SplashWindow::SplashWindow(const QScreen* screen) : QWidget(nullptr, Qt::Window) {
    setWindowTitle(L10n::Splash::welcomeTitle());
    setMinimumSize(700, 500);
    QPalette p = palette();
    p.setColor(QPalette::Window, TolvDesignSystem::surfaceBase(TolvDesignSystem::currentScheme()));
    setPalette(p);
    setAutoFillBackground(true);
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    // The default 1440 × 900 area gives 1200 × 765, as 1224 is capped. An 800 × 500 area gives 680
    // × 425, raised to 700 × 500.
    const QSize size = windowSize(visible.size()).toSize().expandedTo(minimumSize());
    resize(size);
    move(visible.center() - QPoint(size.width() / 2, size.height() / 2));
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The callback comes last, since it may arrange the window's deletion, and a refused close
    // must not trigger it.
    if (event->isAccepted() && onClose)
        onClose();
}
