#include "SplashOnboardingRootView.h"

#include "Features/Onboarding/Components/CompletionView.h"
#include "Features/Onboarding/Components/DiagnosticsOptInView.h"
#include "Features/Onboarding/Components/OnboardingLanguageSelectionView.h"
#include "Features/Onboarding/Components/SplashContentView.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageGraph.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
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
      m_localization(std::make_unique<OnboardingLocalizationController>(
          m_services.languages ? *m_services.languages : AppLanguageManager::shared())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    m_fade = new QGraphicsOpacityEffect(m_pages);
    m_fade->setOpacity(1.0);
    m_pages->setGraphicsEffect(m_fade);
    m_dots = new PageDots(this);
    // A language picked on the language page shows on the page at once.
    connect(m_localization.get(), &OnboardingLocalizationController::selectedLanguageIdentifierChanged, this,
            &SplashOnboardingRootView::rebuildCurrentPage);
    showPage(initialScreen);
}

SplashOnboardingRootView::~SplashOnboardingRootView() = default;

QWidget* SplashOnboardingRootView::currentPage() const {
    return m_pages->currentWidget();
}

UserDefaults& SplashOnboardingRootView::defaults() const {
    return m_services.defaults ? *m_services.defaults : UserDefaults::standard();
}

QWidget* SplashOnboardingRootView::makePage(SplashScreen screen) {
    using S = SplashScreen;
    std::function<void()> back;
    if (const auto target = OnboardingPageGraph::back(screen, m_needsOnboarding))
        back = [this, target] { navigate(*target, Direction::backward); };
    const auto forward = [this, screen] {
        if (const auto next = OnboardingPageGraph::forward(screen, m_needsOnboarding))
            navigate(*next, Direction::forward);
    };
    switch (screen) {
    case S::splash:
        return new SplashContentView([this](bool skip) { handleSplashContinue(skip); });
    case S::configAccess: {
        const auto next = [this] { handleConfigAccessContinue(); };
        return new ConfigAccessView(m_services.configAccess, back, next, next, *m_localization);
    }
    case S::diagnostics:
        return new DiagnosticsOptInView(defaults(), back, forward, *m_localization);
    case S::completion:
        return new CompletionView(
            m_services.captureShortcuts ? m_services.captureShortcuts() : QStringList{}, back,
            [this] { handleComplete(); }, m_services.openPreferences, *m_localization);
    case S::language:
        return new OnboardingLanguageSelectionView(back, forward, *m_localization);
    case S::shortcuts:
        return new ShortcutsView(
            m_services.shortcuts, back, forward,
            [this, forward] {
                if (m_services.enableShortcuts)
                    m_services.enableShortcuts();
                forward();
            },
            *m_localization);
    case S::permissions:
        return new PermissionsView(m_services.permissions, back, forward, *m_localization);
    }
    logWarning(DiagnosticLogCategory::ui, QStringLiteral("Onboarding page is not part of this build"),
               LogContext{{QStringLiteral("screen"), toRaw(screen)}});
    return nullptr;
}

void SplashOnboardingRootView::showPage(SplashScreen screen) {
    m_current = screen;
    QWidget* page = makePage(screen);
    if (QWidget* old = m_pages->currentWidget()) {
        m_pages->removeWidget(old);
        old->hide();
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

void SplashOnboardingRootView::rebuildCurrentPage() {
    if (!m_isDismissing)
        showPage(m_current);
}

void SplashOnboardingRootView::navigate(SplashScreen target, Direction direction) {
    if (m_isDismissing)
        return;
    QWidget* leaving = m_pages->currentWidget();
    // The leaving page goes as a picture: the live one must not take Return or clicks any more.
    const QPixmap picture = leaving && isVisible() ? leaving->grab() : QPixmap();
    showPage(target);
    QWidget* arriving = m_pages->currentWidget();
    if (arriving && !picture.isNull()) {
        slide(nullptr, arriving, direction, target == SplashScreen::splash);
        auto* ghost = new QLabel(m_pages);
        ghost->setPixmap(picture);
        ghost->setGeometry(m_pages->rect());
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->show();
        ghost->raise();
        slide(ghost, nullptr, direction, target == SplashScreen::splash);
    }
}

void SplashOnboardingRootView::slide(QWidget* leaving, QWidget* arriving, Direction direction,
                                     bool fadeOnly) {
    // Forward: the new page comes in from the trailing edge and the old one leaves by the leading
    // edge; backward the other way round. Both fade. The splash page only fades.
    const int width = m_pages->width();
    const int sign = direction == Direction::forward ? 1 : -1;
    const int travel = fadeOnly ? 0 : width * sign;
    QWidget* moving = leaving ? leaving : arriving;
    auto* opacity = new QGraphicsOpacityEffect(moving);
    opacity->setOpacity(arriving ? 0.0 : 1.0);
    moving->setGraphicsEffect(opacity);
    auto* group = new QParallelAnimationGroup(moving);
    auto* fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(400);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    fade->setEndValue(arriving ? 1.0 : 0.0);
    group->addAnimation(fade);
    auto* move = new QPropertyAnimation(moving, "pos", group);
    move->setDuration(400);
    move->setEasingCurve(QEasingCurve::InOutCubic);
    move->setStartValue(arriving ? QPoint(travel, 0) : QPoint(0, 0));
    move->setEndValue(arriving ? QPoint(0, 0) : QPoint(-travel, 0));
    group->addAnimation(move);
    moving->move(move->startValue().toPoint());
    connect(group, &QAbstractAnimation::finished, moving, [moving, arriving, this] {
        if (arriving) {
            arriving->setGraphicsEffect(nullptr);
            arriving->setGeometry(m_pages->rect());
        } else {
            moving->deleteLater();
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplashOnboardingRootView::handleSplashContinue(bool skipSplash) {
    if (skipSplash)
        defaults().set(QStringLiteral("splashSkipped"), true);
    if (!m_needsOnboarding) {
        dismiss();
        return;
    }
    navigate(SplashScreen::language, Direction::forward);
}

void SplashOnboardingRootView::handleConfigAccessContinue() {
    if (!m_needsOnboarding) {
        dismiss();
        return;
    }
    navigate(SplashScreen::shortcuts, Direction::forward);
}

void SplashOnboardingRootView::handleComplete() {
    if (m_isCompletingOnboarding)
        return;
    m_isCompletingOnboarding = true;
    defaults().set(QStringLiteral("onboardingCompleted"), true);
    const bool relaunch = m_localization->requiresRelaunchOnCompletion();
    m_localization->commitLanguageSelection();
    if (!relaunch) {
        fadeOut(m_onDismiss);
        return;
    }
    defaults().set(QStringLiteral("splash.skipOnceAfterOnboardingRelaunch"), true);
    fadeOut([this] {
        const auto relaunched =
            m_services.relaunch ? m_services.relaunch() : m_localization->relaunchApplication();
        if (relaunched)
            return;
        // The new instance did not start: this one stays, and completing again is possible.
        m_isCompletingOnboarding = false;
        m_isDismissing = false;
        if (m_onDismiss)
            m_onDismiss();
    });
}

void SplashOnboardingRootView::dismiss() {
    fadeOut(m_onDismiss);
}

void SplashOnboardingRootView::fadeOut(std::function<void()> completion) {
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
    QTimer::singleShot(350, this, [completion = std::move(completion)] {
        if (completion)
            completion();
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
