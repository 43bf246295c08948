#include "SplashOnboardingRootView.h"

#include "Features/Onboarding/DesignSystem/OnboardingSurfaceBackground.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

using TolvDesignSystem::ColorToken;

namespace {

// One 7 px dot per step, 8 apart, the current one filled; accessible as "Step n of m".
class PageDots : public QWidget {
public:
    PageDots(SplashOnboardingRootView* root, ColorScheme scheme)
        : QWidget(root), m_root(root), m_scheme(scheme) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void refresh() {
        const auto dots = m_root->pageDots();
        setVisible(dots.has_value());
        if (dots)
            setAccessibleName(QStringLiteral("Step %1 of %2").arg(dots->filled + 1).arg(dots->count));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto dots = m_root->pageDots();
        if (!dots)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double d = TolvDesignSystem::Metrics::pageIndicatorDot;
        const double total = dots->count * d + (dots->count - 1) * 8.0;
        double x = (width() - total) / 2;
        for (int i = 0; i < dots->count; ++i, x += d + 8) {
            p.setBrush(TolvDesignSystem::color(
                i == dots->filled ? ColorToken::primary : ColorToken::quaternary, m_scheme));
            p.drawEllipse(QRectF(x, 0, d, d));
        }
    }

private:
    SplashOnboardingRootView* m_root;
    ColorScheme m_scheme;
};

} // namespace

SplashOnboardingRootView::SplashOnboardingRootView(Dependencies dependencies, bool needsOnboarding,
                                                   SplashScreen initialScreen,
                                                   std::optional<QList<SplashScreen>> onboardingSteps,
                                                   std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_needsOnboarding(needsOnboarding),
      m_steps(onboardingSteps.value_or(defaultOnboardingSteps())), m_currentScreen(initialScreen),
      m_onDismiss(std::move(onDismiss)) {
    m_background = new OnboardingSurfaceBackground(m_deps.scheme, this);
    m_stack = new QStackedWidget(this);
    m_opacity = new QGraphicsOpacityEffect(m_stack);
    m_opacity->setOpacity(1.0);
    m_stack->setGraphicsEffect(m_opacity);
    m_dots = new PageDots(this, m_deps.scheme);
    if (QWidget* first = page(initialScreen))
        m_stack->setCurrentWidget(first);
    static_cast<PageDots*>(m_dots)->refresh();
}

QWidget* SplashOnboardingRootView::currentPage() const {
    return m_stack->currentWidget();
}

QWidget* SplashOnboardingRootView::page(SplashScreen screen) {
    if (QWidget* made = m_pages.value(static_cast<int>(screen)))
        return made;
    QWidget* made = nullptr;
    if (screen == SplashScreen::configAccess) {
        ConfigAccessView::Dependencies d = m_deps.configAccess;
        d.localization = m_deps.localization;
        d.scheme = m_deps.scheme;
        const SplashPageLinks links = splashPageLinks(screen, m_needsOnboarding);
        std::function<void()> back;
        if (links.back)
            back = [this, target = *links.back] { navigate(target, false); };
        made = new ConfigAccessView(
            d, back, [this] { handleConfigAccessContinue(); }, [this] { handleConfigAccessContinue(); },
            m_stack);
    }
    if (!made) {
        logWarning(DiagnosticLogCategory::ui, QStringLiteral("Onboarding page is not part of this build"),
                   LogContext{{QStringLiteral("screen"), toRaw(screen)}});
        return nullptr;
    }
    m_pages.insert(static_cast<int>(screen), made);
    m_stack->addWidget(made);
    return made;
}

bool SplashOnboardingRootView::navigate(SplashScreen target, bool forward) {
    QWidget* next = page(target);
    if (!next)
        return false;
    QWidget* previous = m_stack->currentWidget();
    m_currentScreen = target;
    m_stack->setCurrentWidget(next);
    // The new page slides in from the side it travels from.
    if (previous && previous != next) {
        auto* slide = new QPropertyAnimation(next, "pos", next);
        const int offset = forward ? m_stack->width() / 3 : -m_stack->width() / 3;
        slide->setDuration(400);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        slide->setStartValue(QPoint(offset, 0));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    static_cast<PageDots*>(m_dots)->refresh();
    return true;
}

void SplashOnboardingRootView::handleConfigAccessContinue() {
    if (!m_needsOnboarding) {
        dismiss();
        return;
    }
    if (const auto forward = splashPageLinks(SplashScreen::configAccess, true).forward)
        navigate(*forward, true);
}

void SplashOnboardingRootView::dismiss() {
    if (m_isDismissing)
        return;
    m_isDismissing = true;
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", this);
    fade->setDuration(300);
    fade->setEasingCurve(QEasingCurve::InQuad);
    fade->setEndValue(0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(350, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
}

void SplashOnboardingRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_stack->setGeometry(rect());
    const int d = static_cast<int>(TolvDesignSystem::Metrics::pageIndicatorDot);
    m_dots->setGeometry(
        0, height() - static_cast<int>(TolvDesignSystem::Metrics::pageIndicatorBottomPadding) - d, width(),
        d);
    m_dots->raise();
}
