#include "SplashOnboardingRootView.h"

#include "Features/Onboarding/Components/CompletionView.h"
#include "Features/Onboarding/Components/DiagnosticsOptInView.h"
#include "Features/Onboarding/Components/OnboardingLanguageSelectionView.h"
#include "Features/Onboarding/Components/SplashContentView.h"
#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Splash/SplashSettings.h"
#include "OnboardingPageGraph.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace TD = TolvDesignSystem;

// One dot per step, 7 points wide, 8 apart, the current one filled with the primary colour. The
// fill moves from dot to dot, and the row fades in and out with the steps and with the content.
class SplashOnboardingRootView::PageDots : public QWidget {
public:
    explicit PageDots(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_fill.setDuration(300);
        m_fill.setEasingCurve(QEasingCurve::InOutCubic);
        m_fill.setStartValue(0.0);
        m_fill.setEndValue(1.0);
        QObject::connect(&m_fill, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_appear.setDuration(400);
        m_appear.setEasingCurve(QEasingCurve::InOutCubic);
        QObject::connect(&m_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toDouble();
            refreshVisibility();
        });
    }
    OnboardingPageGraph::PageDots dots;
    // The whole content's opacity, which the flow lowers as it ends.
    double contentOpacity = 1.0;

    // Takes the new dots, moving the fill and fading the row unless motion is reduced.
    void showDots(const OnboardingPageGraph::PageDots& next, bool animated) {
        const bool had = m_target > 0 && dots.count > 0;
        m_fill.stop();
        if (next.count > 0) {
            m_previousIndex = had ? dots.filledIndex : next.filledIndex;
            dots = next;
            if (animated && m_previousIndex != next.filledIndex)
                m_fill.start();
        }
        // Off the steps the row keeps its last dots while it fades away.
        m_target = next.count > 0 ? 1.0 : 0.0;
        m_appear.stop();
        if (animated && m_target != m_shown) {
            m_appear.setStartValue(m_shown);
            m_appear.setEndValue(m_target);
            m_appear.start();
        } else {
            m_shown = m_target;
        }
        place();
    }
    // How far the fill has travelled to the current dot, 0 to 1.
    double fillProgress() const {
        return m_fill.state() == QAbstractAnimation::Running ? m_fill.currentValue().toDouble() : 1.0;
    }
    bool isAnimating() const {
        return m_fill.state() == QAbstractAnimation::Running ||
               m_appear.state() == QAbstractAnimation::Running;
    }

    void place() {
        const int width = dots.count * 7 + std::max(0, dots.count - 1) * 8;
        setGeometry((parentWidget()->width() - width) / 2,
                    parentWidget()->height() - static_cast<int>(TD::Metrics::pageIndicatorBottomPadding) - 7,
                    width, 7);
        setAccessibleName(m_target > 0 ? QStringLiteral("%1/%2").arg(dots.filledIndex + 1).arg(dots.count)
                                       : QString());
        refreshVisibility();
    }
    void refreshVisibility() {
        setVisible(dots.count > 0 && std::max(m_shown, m_target) > 0 && contentOpacity > 0.01);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        const QColor on = TD::Colors::primary(scheme), off = TD::Colors::quaternary(scheme);
        const double t = fillProgress();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setOpacity(m_shown * contentOpacity);
        for (int i = 0; i < dots.count; ++i) {
            const double weight = i == dots.filledIndex ? t : i == m_previousIndex ? 1 - t : 0;
            p.setBrush(QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * weight,
                                        off.greenF() + (on.greenF() - off.greenF()) * weight,
                                        off.blueF() + (on.blueF() - off.blueF()) * weight,
                                        off.alphaF() + (on.alphaF() - off.alphaF()) * weight));
            p.drawEllipse(QRectF(i * 15, 0, 7, 7));
        }
    }

private:
    QVariantAnimation m_fill;
    QVariantAnimation m_appear;
    double m_shown = 0;
    double m_target = 0;
    int m_previousIndex = 0;
};

// What the flow shows while it moves or ends: pictures of the pages over the surface, slid and
// faded by hand. Painting the fade here keeps graphics effects off the live pages, whose own
// effects (the welcome's entrance) would otherwise sit inside another one.
class SplashOnboardingRootView::TransitionLayer : public QWidget {
public:
    explicit TransitionLayer(QWidget* parent) : QWidget(parent) {
        hide();
        m_progress.setStartValue(0.0);
        m_progress.setEndValue(1.0);
        QObject::connect(&m_progress, &QVariantAnimation::valueChanged, this, [this] { update(); });
        QObject::connect(&m_progress, &QVariantAnimation::finished, this, [this] {
            if (!m_holdAtEnd) {
                hide();
                m_leaving = m_arriving = {};
            }
        });
    }

    // The leaving picture goes to `-travel` and fades out, the arriving one comes from `travel`
    // and fades in.
    void run(QPixmap leaving, QPixmap arriving, int travel, int durationMs, const QEasingCurve& curve,
             bool holdAtEnd) {
        m_leaving = std::move(leaving);
        m_arriving = std::move(arriving);
        m_travel = travel;
        m_holdAtEnd = holdAtEnd;
        m_progress.stop();
        m_progress.setDuration(durationMs);
        m_progress.setEasingCurve(curve);
        setGeometry(parentWidget()->rect());
        show();
        raise();
        m_progress.start();
    }
    bool isRunning() const { return isVisible() && m_progress.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        const double t = m_progress.currentValue().toDouble();
        QPainter p(this);
        TD::paintSurfaceBackground(p, QRectF(rect()), TD::currentScheme());
        if (!m_leaving.isNull()) {
            p.setOpacity(1 - t);
            p.drawPixmap(QPointF(-m_travel * t, 0), m_leaving);
        }
        if (!m_arriving.isNull()) {
            p.setOpacity(t);
            p.drawPixmap(QPointF(m_travel * (1 - t), 0), m_arriving);
        }
    }

private:
    QVariantAnimation m_progress;
    QPixmap m_leaving, m_arriving;
    int m_travel = 0;
    bool m_holdAtEnd = false;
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
    m_transition = new TransitionLayer(this);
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
        return new SplashContentView([this](bool skip) { handleSplashContinue(skip); }, reducesMotion());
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
    case S::shortcuts: {
        ShortcutsView::Services shortcuts = m_services.shortcuts;
        if (!shortcuts.reducesMotion)
            shortcuts.reducesMotion = m_services.reducesMotion;
        return new ShortcutsView(
            std::move(shortcuts), back, forward,
            [this, forward] {
                if (m_services.enableShortcuts)
                    m_services.enableShortcuts();
                forward();
            },
            *m_localization);
    }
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
    m_dots->showDots(OnboardingPageGraph::dots(screen, m_steps), m_pagesShown && !reducesMotion());
    m_dots->raise();
    m_pagesShown = true;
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
    const bool animated = leaving && isVisible() && !reducesMotion();
    // The leaving page goes as a picture: the live one must not take Return or clicks any more.
    const QPixmap before = animated ? leaving->grab() : QPixmap();
    showPage(target);
    QWidget* arriving = m_pages->currentWidget();
    if (!animated || !arriving)
        return;
    arriving->setGeometry(m_pages->rect());
    if (arriving->layout())
        arriving->layout()->activate();
    // Forward: the new page comes in from the trailing edge and the old one leaves by the leading
    // edge; backward the other way round. Both fade. The welcome page only fades.
    const int sign = direction == Direction::forward ? 1 : -1;
    const int travel = target == SplashScreen::splash ? 0 : m_pages->width() * sign;
    m_transition->run(before, arriving->grab(), travel, 400, QEasingCurve::InOutCubic, false);
    m_dots->raise();
}

bool SplashOnboardingRootView::isSettled() const {
    return !m_transition->isRunning() && !m_dots->isAnimating();
}

double SplashOnboardingRootView::dotsFillProgress() const {
    return m_dots->fillProgress();
}

bool SplashOnboardingRootView::reducesMotion() const {
    return m_services.reducesMotion && m_services.reducesMotion();
}

void SplashOnboardingRootView::handleSplashContinue(bool skipSplash) {
    if (skipSplash)
        SplashSettings::splashSkipped.write(defaults(), true);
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
    SplashSettings::onboardingCompleted.write(defaults(), true);
    const bool relaunch = m_localization->requiresRelaunchOnCompletion();
    m_localization->commitLanguageSelection();
    if (!relaunch) {
        fadeOut(m_onDismiss);
        return;
    }
    SplashSettings::skipOnceAfterOnboardingRelaunch.write(defaults(), true);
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
    if (!reducesMotion() && isVisible()) {
        QWidget* page = m_pages->currentWidget();
        m_transition->run(page ? page->grab() : QPixmap(), QPixmap(), 0, 300, QEasingCurve::InCubic, true);
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(300);
        fade->setEasingCurve(QEasingCurve::InCubic);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, m_dots, [this](const QVariant& v) {
            m_dots->contentOpacity = v.toDouble();
            m_dots->refreshVisibility();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        m_dots->raise();
    }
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
    m_transition->setGeometry(rect());
    m_dots->place();
    m_dots->raise();
}
