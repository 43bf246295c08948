#include "SplashContentView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "OnboardingPageParts.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/AppLanguageOption.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Splash.h"
#include "TolvButton.h"
#include "ToneLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace TD = TolvDesignSystem;

namespace {

QGraphicsOpacityEffect* hidden(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    return effect;
}

// The application icon in a 100-point rounded square.
QPixmap logoPixmap(qreal dpr) {
    const int side = 100;
    QPixmap out(QSize(side, side) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 18, 18);
    p.setClipPath(clip);
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        p.fillPath(clip, TD::Colors::buttonFill(TD::currentScheme()));
    else
        icon.paint(&p, QRect(0, 0, side, side));
    return out;
}

} // namespace

QString SplashContentView::languageLine(const QStringList& bundleLocalizations) {
    QStringList names;
    for (const AppLanguageOption& option : AppLanguageOption::supported())
        if (bundleLocalizations.contains(option.identifier))
            names << option.displayName;
    return names.join(QStringLiteral(" \u00B7 "));
}

SplashContentView::SplashContentView(std::function<void(bool)> onContinue, QWidget* parent)
    : QWidget(parent) {
    const ColorScheme scheme = TD::currentScheme();
    auto* layers = new QVBoxLayout(this);
    layers->setContentsMargins(0, 0, 0, 28);
    layers->setSpacing(0);

    auto* main = new QWidget(this);
    m_main = new QVBoxLayout(main);
    m_main->setSpacing(16);
    m_main->addStretch();

    auto* logo = new QLabel(main);
    logo->setPixmap(logoPixmap(devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    auto* logoBox = new QWidget(main);
    auto* logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(logo, 0, Qt::AlignHCenter);
    m_logo = hidden(logoBox);
    m_main->addWidget(logoBox);

    auto* texts = new QWidget(main);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    auto* title = new ToneLabel(L10n::Splash::welcomeTitle(), TD::Typography::systemFont(22, QFont::Bold),
                                TD::Colors::primary, texts);
    title->setAlignment(Qt::AlignCenter);
    textColumn->addWidget(title);
    auto* subtitle = new ToneLabel(L10n::Splash::welcomeSubtitle(), TD::Typography::systemFont(14),
                                   TD::Colors::secondary, texts);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle->setFixedWidth(380);
    subtitle->setMinimumHeight(subtitle->heightForWidth(380));
    textColumn->addWidget(subtitle, 0, Qt::AlignHCenter);
    m_texts = hidden(texts);
    m_main->addWidget(texts);

    // Part of the layout from the first frame: the phase changes only how it looks.
    auto* buttons = new QWidget(main);
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(6);
    m_doNotShowAgain = new QCheckBox(L10n::Splash::doNotShowAgain(), buttons);
    m_doNotShowAgain->setFont(TD::Typography::systemFont(12));
    m_doNotShowAgain->setStyleSheet(QStringLiteral("color: %1;").arg(TD::Colors::secondary(scheme).name()));
    auto* cont = OnboardingPageParts::addPrimaryButton(
        buttonColumn, L10n::Common::continueAction(), TD::ButtonStyle::secondary,
        [this, onContinue = std::move(onContinue)] {
            if (onContinue)
                onContinue(m_doNotShowAgain->isChecked());
        },
        this);
    cont->setFont(TD::Typography::systemFont(15, QFont::DemiBold));
    auto* hint = new ToneLabel(L10n::Splash::pressEnter(), TD::Typography::systemFont(11),
                               TD::Colors::quaternary, buttons);
    hint->setAlignment(Qt::AlignCenter);
    buttonColumn->addWidget(hint);
    buttonColumn->addSpacing(4);
    buttonColumn->addWidget(m_doNotShowAgain, 0, Qt::AlignHCenter);
    m_buttons = hidden(buttons);
    m_main->addWidget(buttons);
    m_main->addStretch();
    layers->addWidget(main, 1);

    auto* footer = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(5);
    heading->addStretch();
    auto* globe = new QLabel(footer);
    globe->setPixmap(QPixmap::fromImage(
        SymbolImage::image(u"globe", 11, TD::Colors::quaternary(scheme), devicePixelRatioF())));
    heading->addWidget(globe);
    heading->addWidget(new ToneLabel(L10n::Splash::supportedLanguages(),
                                     TD::Typography::systemFont(11, QFont::Medium), TD::Colors::quaternary,
                                     footer));
    heading->addStretch();
    footerColumn->addLayout(heading);
    auto* languages =
        new ToneLabel(languageLine(L10n::shippedLanguages()), TD::Typography::systemFont(12, QFont::Medium),
                      TD::Colors::tertiary, footer);
    languages->setAlignment(Qt::AlignCenter);
    languages->setWordWrap(true);
    languages->setFixedWidth(420);
    languages->setMinimumHeight(languages->heightForWidth(420));
    footerColumn->addWidget(languages, 0, Qt::AlignHCenter);
    m_footer = hidden(footer);
    layers->addWidget(footer);
}

void SplashContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Logo at 0.4 s, texts at 1.0 s, buttons at 1.4 s; the timers die with the page.
    QTimer::singleShot(400, this, [this] { advance(Phase::logoVisible, 600); });
    QTimer::singleShot(1000, this, [this] { advance(Phase::contentVisible, 500); });
    QTimer::singleShot(1400, this, [this] { advance(Phase::buttonVisible, 400); });
}

void SplashContentView::advance(Phase phase, int durationMs) {
    m_phase = phase;
    const auto fadeIn = [this, durationMs](QGraphicsOpacityEffect* effect, QEasingCurve curve) {
        auto* a = new QPropertyAnimation(effect, "opacity", this);
        a->setDuration(durationMs);
        a->setEasingCurve(curve);
        a->setEndValue(1.0);
        // Nested opacity effects do not repaint their children reliably on X11: a group that has
        // faded in is drawn without one.
        connect(a, &QAbstractAnimation::finished, this, [effect] {
            if (auto* widget = qobject_cast<QWidget*>(effect->parent()))
                widget->setGraphicsEffect(nullptr);
        });
        a->start(QAbstractAnimation::DeleteWhenStopped);
    };
    switch (phase) {
    case Phase::idle:
        break;
    case Phase::logoVisible:
        fadeIn(m_logo, QEasingCurve::OutBack);
        break;
    case Phase::contentVisible: {
        fadeIn(m_texts, QEasingCurve::OutCubic);
        fadeIn(m_footer, QEasingCurve::OutCubic);
        // Logo, texts and buttons rise 20 points together.
        auto* lift = new QVariantAnimation(this);
        lift->setDuration(durationMs);
        lift->setEasingCurve(QEasingCurve::OutCubic);
        lift->setStartValue(0);
        lift->setEndValue(40);
        connect(lift, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_main->setContentsMargins(0, 0, 0, v.toInt()); });
        lift->start(QAbstractAnimation::DeleteWhenStopped);
        break;
    }
    case Phase::buttonVisible:
        fadeIn(m_buttons, QEasingCurve::InOutCubic);
        break;
    }
}
