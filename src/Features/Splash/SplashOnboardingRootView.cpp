#include "SplashOnboardingRootView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageGraph.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

// One dot per step, 7 points wide, 8 apart, the current one filled with the primary colour.
class SplashOnboardingRootView::PageDots : public QWidget {
public:
    explicit PageDots(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    OnboardingPageGraph::PageDots dots;

    void place() {
        const int width = dots.count * 7 + std::max(0, dots.count - 1) * 8;
        setGeometry((parentWidget()->width() - width) / 2,
                    parentWidget()->height() - static_cast<int>(TD::Metrics::pageIndicatorBottomPadding) - 7,
                    width, 7);
        setAccessibleName(dots.count ? QStringLiteral("%1/%2").arg(dots.filledIndex + 1).arg(dots.count)
                                     : QString());
        setVisible(dots.count > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < dots.count; ++i) {
            p.setBrush(i == dots.filledIndex ? TD::Colors::primary(scheme) : TD::Colors::quaternary(scheme));
            p.drawEllipse(QRectF(i * 15, 0, 7, 7));
        }
    }
};

SplashOnboardingRootView::SplashOnboardingRootView(bool needsOnboarding, SplashScreen initialScreen,
                                                   QList<SplashScreen> steps, std::function<void()> onDismiss,
                                                   Services services, QWidget* parent)
    : QWidget(parent), m_needsOnboarding(needsOnboarding),
      m_steps(steps.isEmpty() ? defaultOnboardingSteps() : std::move(steps)),
      m_onDismiss(std::move(onDismiss)), m_services(std::move(services)), m_current(initialScreen),
      m_localization(std::make_unique<OnboardingLocalizationController>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_fade = new QGraphicsOpacityEffect(m_pages);
    m_fade->setOpacity(1.0);
    m_pages->setGraphicsEffect(m_fade);
    m_dots = new PageDots(this);
    show(initialScreen);
}

SplashOnboardingRootView::~SplashOnboardingRootView() = default;

QWidget* SplashOnboardingRootView::currentPage() const {
    return m_pages->currentWidget();
}

void SplashOnboardingRootView::show(SplashScreen screen) {
    m_current = screen;
    QWidget* page = nullptr;
    switch (screen) {
    case SplashScreen::configAccess: {
        std::function<void()> back;
        if (const auto target = OnboardingPageGraph::back(screen, m_needsOnboarding))
            back = [this, target] { show(*target); };
        const auto next = [this] { handleConfigAccessContinue(); };
        page = new ConfigAccessView(m_services.configAccess, back, next, next, *m_localization);
        break;
    }
    default:
        // Only the configuration-folder page is reached in this build (the start-up's one-page flow).
        logWarning(DiagnosticLogCategory::ui, QStringLiteral("Onboarding page is not part of this build"),
                   LogContext{{QStringLiteral("screen"), toRaw(screen)}});
        break;
    }
    if (QWidget* old = m_pages->currentWidget()) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    if (page) {
        m_pages->addWidget(page);
        m_pages->setCurrentWidget(page);
    }
    m_dots->dots = OnboardingPageGraph::dots(screen, m_steps);
    m_dots->place();
    m_dots->raise();
    if (!page)
        dismiss();
}

void SplashOnboardingRootView::handleConfigAccessContinue() {
    if (!m_needsOnboarding) {
        dismiss();
        return;
    }
    if (const auto next = OnboardingPageGraph::forward(m_current, true))
        show(*next);
}

void SplashOnboardingRootView::dismiss() {
    if (m_isDismissing)
        return;
    m_isDismissing = true;
    auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
    fade->setDuration(300);
    fade->setEasingCurve(QEasingCurve::InCubic);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::valueChanged, m_dots,
            [this](const QVariant& v) { m_dots->setVisible(v.toDouble() > 0.05 && m_dots->dots.count > 0); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(350, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
}

void SplashOnboardingRootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TD::paintSurfaceBackground(p, QRectF(rect()), TD::currentScheme());
}

void SplashOnboardingRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dots->place();
    m_dots->raise();
}
