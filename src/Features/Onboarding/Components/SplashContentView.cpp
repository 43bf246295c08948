/*
 * Builds the welcome page and plays its entrance once. The constructor lays out the logo, texts
 * and buttons in one column with a footer below it, and everything starts out invisible: the logo
 * through its growth of 0, the other three groups through opacity effects. The first show event
 * then either puts everything in its final state or starts three timers, and each timer calls
 * advance to animate one phase. The logo's icon and shadow are rendered once into images, so its
 * animation only redraws them at a new scale and opacity.
 */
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

// The widget becomes the effect's parent, and later code relies on that to get from an effect back
// to its widget. Opacity changes painting only, so a hidden group still takes up its place in the
// layout.
QGraphicsOpacityEffect* hidden(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    return effect;
}

// Room around the icon for its shadow, which falls 4 points down with a 16-point blur.
constexpr int logoSide = 100;
constexpr int shadowRoom = 16;

// The application icon in a 100-point rounded square.
QPixmap logoPixmap(qreal dpr) {
    // The pixmap is allocated in device pixels and then tagged with the ratio, so the painting
    // below works in points: at a ratio of 2 it has 200 pixels a side but is still drawn as 100.
    QPixmap out(QSize(logoSide, logoSide) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, logoSide, logoSide), 18, 18);
    p.setClipPath(clip);
    const QIcon icon = QApplication::windowIcon();
    // Without a window icon the rounded square is filled with the button colour, so the logo never
    // comes out empty.
    if (icon.isNull())
        p.fillPath(clip, TD::Colors::buttonFill(TD::currentScheme()));
    else
        icon.paint(&p, QRect(0, 0, logoSide, logoSide));
    return out;
}

// Three box passes along each axis come close to a Gaussian blur of the alpha channel.
void blurAlpha(QImage& image, int radius) {
    // Reads and writes the scan lines as QRgb, so the image must be in a 32-bit ARGB format. Only
    // alpha is kept; the colour is replaced by black at the end.
    const int w = image.width(), h = image.height();
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(px[x]);
    }
    // Holds a copy of the row or column being blurred, because the pass writes its results back
    // into alpha while later pixels still need the old values. It is sized for the longer side
    // since both directions share it.
    std::vector<int> line(std::max(w, h));
    // One pass over every row (step 1) or every column (step w).
    const auto pass = [&](int count, int length, int start, int step) {
        for (int o = 0; o < count; ++o) {
            const size_t base = static_cast<size_t>(o) * start;
            for (int i = 0; i < length; ++i)
                line[i] = alpha[base + static_cast<size_t>(i) * step];
            // Sum of the window around the first pixel. Indices beyond an end repeat the edge
            // pixel: with a radius of 2 the window at 0 takes line[0] three times, then line[1]
            // and line[2].
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, length - 1)];
            for (int i = 0; i < length; ++i) {
                alpha[base + static_cast<size_t>(i) * step] = sum / (2 * radius + 1);
                // Slides the window one pixel on instead of summing it again, so the cost doesn't
                // grow with the radius. With a radius of 2, the step from 0 to 1 adds line[3] and
                // drops line[0].
                sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        // Rows: h lines of w pixels, whose starts lie w apart and whose pixels are adjacent. The
        // columns after it swap this: w lines of h pixels, starting 1 apart with a step of w.
        pass(h, w, w, 1);
        pass(w, h, 1, w);
    }
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            px[x] = qRgba(0, 0, 0, alpha[static_cast<size_t>(y) * w + x]);
    }
}

// Black at 0.25 under the icon's shape, blurred; drawn 4 points lower than the icon.
QImage logoShadow(qreal dpr) {
    const int side = logoSide + 2 * shadowRoom;
    QImage out(QSize(side, side) * dpr, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    {
        // The inner scope ends the painter before blurAlpha accesses the pixels directly.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        // The image has no device pixel ratio yet, so the painter is scaled by hand to draw in
        // points. The ratio is set only after the blur, which counts in pixels: at a ratio of 2
        // the image is 264 pixels wide and the box radius is 10.
        p.scale(dpr, dpr);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(shadowRoom, shadowRoom, logoSide, logoSide), 18, 18);
        p.fillPath(shape, QColor(0, 0, 0, 64));
    }
    // A blur radius of 16 points spreads about as far as three passes of a third of it.
    blurAlpha(out, std::max(1, static_cast<int>(16 * dpr / 3)));
    // The blur needs plain ARGB values, while QPainter draws the premultiplied format faster, and
    // the shadow is drawn on every frame of the growth.
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    return out;
}

// A spring with a response of 0.6 s and a damping fraction of 0.7, over one second: it overshoots
// a little and settles.
qreal springCurve(qreal progress) {
    // Closed-form step response of an underdamped spring. The damping must stay below 1, or
    // ringing becomes zero or undefined and the division below fails. With these values the curve
    // peaks at about 1.046 after 0.42 s.
    constexpr double response = 0.6, damping = 0.7, seconds = 1.0;
    const double omega = 2 * M_PI / response;
    const double decay = damping * omega;
    const double ringing = omega * std::sqrt(1 - damping * damping);
    const double t = progress * seconds;
    // At one second the formula is still slightly short of 1, so the end is set exactly and the
    // logo finishes at full size.
    if (progress >= 1)
        return 1;
    return 1 - std::exp(-decay * t) * (std::cos(ringing * t) + decay / ringing * std::sin(ringing * t));
}

} // namespace

// The icon with its shadow, painted at its own opacity and scale, so the welcome's first step
// needs no graphics effect.
class SplashLogo : public QWidget {
public:
    explicit SplashLogo(QWidget* parent) : QWidget(parent) {
        setFixedSize(logoSide + 2 * shadowRoom, logoSide + 2 * shadowRoom);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Both images are rendered here, at the ratio the widget reports during construction;
        // paintEvent only scales them.
        m_icon = logoPixmap(devicePixelRatioF());
        m_shadow = logoShadow(devicePixelRatioF());
    }
    // 0 is the idle state (hidden, half size), 1 full size; the spring passes a little beyond 1.
    void setGrowth(double growth) {
        m_growth = growth;
        update();
    }
    double growth() const { return m_growth; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The spring takes growth past 1, which opacity can't follow. At 1.046 the opacity stays 1
        // while the scale reaches 1.023, and the icon's 102.3 points still fit the widget's 132.
        const double opacity = std::clamp(m_growth, 0.0, 1.0);
        if (opacity <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(opacity);
        // Moving the origin to the centre, scaling and moving back makes the logo grow from its
        // middle rather than from its top left corner.
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        const double scale = 0.5 + 0.5 * m_growth;
        p.scale(scale, scale);
        p.translate(-centre);
        p.drawImage(QPointF(0, 4), m_shadow);
        p.drawPixmap(QPointF(shadowRoom, shadowRoom), m_icon);
    }

private:
    QPixmap m_icon;
    QImage m_shadow;
    double m_growth = 0;
};

// The order comes from the supported table, not from the argument. Identifiers the table doesn't
// know are dropped, and with no match the line is empty.
QString SplashContentView::languageLine(const QStringList& bundleLocalizations) {
    QStringList names;
    for (const AppLanguageOption& option : AppLanguageOption::supported())
        if (bundleLocalizations.contains(option.identifier))
            names << option.displayName;
    return names.join(QStringLiteral(" \u00B7 "));
}

SplashContentView::SplashContentView(std::function<void(bool)> onContinue, bool reducesMotion,
                                     QWidget* parent)
    : QWidget(parent), m_reducesMotion(reducesMotion) {
    const ColorScheme scheme = TD::currentScheme();
    auto* layers = new QVBoxLayout(this);
    layers->setContentsMargins(0, 0, 0, 28);
    layers->setSpacing(0);

    auto* main = new QWidget(this);
    m_main = new QVBoxLayout(main);
    m_main->setSpacing(0);
    // This stretch and the one after the buttons share the spare height equally, which centres the
    // group. The lift in advance depends on it.
    m_main->addStretch();

    m_logo = new SplashLogo(main);
    // The shadow's room below the icon is its 16-point gap to the texts.
    m_main->addWidget(m_logo, 0, Qt::AlignHCenter);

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
    OnboardingPageParts::addCentred(textColumn, subtitle, 380);
    m_texts = hidden(texts);
    m_main->addWidget(texts);
    m_main->addSpacing(16);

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
            // The box is read when the button is triggered, so the callback gets its latest state.
            // An empty callback is skipped.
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
    // The stretch factor gives the column all the spare height and keeps the footer at the bottom
    // of the page.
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
    OnboardingPageParts::addCentred(footerColumn, languages, 420);
    m_footer = hidden(footer);
    layers->addWidget(footer);
}

double SplashContentView::logoGrowth() const {
    return m_logo->growth();
}

void SplashContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag keeps the entrance from
    // replaying and from touching effects that are already deleted.
    if (m_started)
        return;
    m_started = true;
    if (m_reducesMotion) {
        // Everything at once, where it ends up.
        m_logo->setGrowth(1);
        for (auto* effect : {m_texts, m_buttons, m_footer})
            if (auto* widget = qobject_cast<QWidget*>(effect->parent()))
                widget->setGraphicsEffect(nullptr);
        // The same bottom margin the lift ends at, so both paths arrive at the same layout.
        m_main->setContentsMargins(0, 0, 0, 40);
        m_phase = Phase::buttonVisible;
        return;
    }
    // Logo at 0.4 s, texts at 1.0 s, buttons at 1.4 s; the timers die with the page.
    QTimer::singleShot(400, this, [this] { advance(Phase::logoVisible, 600); });
    // The phases overlap: the logo's spring runs until 1.4 s, so the texts start fading in while
    // it is still settling.
    QTimer::singleShot(1000, this, [this] { advance(Phase::contentVisible, 500); });
    QTimer::singleShot(1400, this, [this] { advance(Phase::buttonVisible, 400); });
}

void SplashContentView::advance(Phase phase, int durationMs) {
    m_phase = phase;
    // No start value is set, so a fade begins at the effect's current opacity, which is 0 after
    // hidden.
    const auto fadeIn = [this, durationMs](QGraphicsOpacityEffect* effect, const QEasingCurve& curve) {
        auto* a = new QPropertyAnimation(effect, "opacity", this);
        a->setDuration(durationMs);
        a->setEasingCurve(curve);
        a->setEndValue(1.0);
        // A group that has faded in is drawn without its effect, straight to the window.
        connect(a, &QAbstractAnimation::finished, this, [effect] {
            // Removing the effect also deletes it, so m_texts, m_buttons and m_footer must not be
            // used once their fade has finished.
            if (auto* widget = qobject_cast<QWidget*>(effect->parent()))
                widget->setGraphicsEffect(nullptr);
        });
        a->start(QAbstractAnimation::DeleteWhenStopped);
    };
    switch (phase) {
    case Phase::idle:
        break;
    case Phase::logoVisible: {
        auto* grow = new QVariantAnimation(this);
        // One second rather than durationMs, because springCurve treats progress 0 to 1 as one
        // second of motion.
        grow->setDuration(1000);
        QEasingCurve spring;
        spring.setCustomType(springCurve);
        grow->setEasingCurve(spring);
        // The values are doubles so that the animation yields fractions; integers would make the
        // logo jump between hidden and full size.
        grow->setStartValue(0.0);
        grow->setEndValue(1.0);
        connect(grow, &QVariantAnimation::valueChanged, m_logo,
                [this](const QVariant& v) { m_logo->setGrowth(v.toDouble()); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
        break;
    }
    case Phase::contentVisible: {
        fadeIn(m_texts, QEasingCurve::OutCubic);
        // The footer lies outside m_main, so it fades in with the texts but doesn't take part in
        // the lift.
        fadeIn(m_footer, QEasingCurve::OutCubic);
        // Logo, texts and buttons rise 20 points together.
        auto* lift = new QVariantAnimation(this);
        lift->setDuration(durationMs);
        lift->setEasingCurve(QEasingCurve::OutCubic);
        lift->setStartValue(0);
        // The group is centred between two equal stretches, so a bottom margin of 40 moves it up
        // by half of that, 20 points.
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
