/*
 * Provides the frame around a step: a scrolling, width-limited column with a free band below it
 * and an optional round back button floating above it. Pages add their parts to m_content, which
 * stays vertically centred while it is shorter than the view. The back button is in no layout, so
 * resizeEvent places it by hand.
 */
#include "OnboardingStepContainer.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Onboarding.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace TD = TolvDesignSystem;

namespace {

// A 32-point circle with the left arrow; its fill fades in while the pointer is over it.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(32, 32);
        setAccessibleName(L10n::Onboarding::back());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The animation only drives m_fill from 0 to 1 or back; each step stores the value and
        // asks for a repaint.
        m_hover.setDuration(150);
        m_hover.setEasingCurve(QEasingCurve::InOutCubic);
        connect(&m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_fill = v.toDouble();
            update();
        });
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        fadeTo(1);
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        fadeTo(0);
    }
    // Only the circle takes clicks.
    bool hitButton(const QPoint& pos) const override {
        // The radius is 16: a click at (16, 2) is 14 from the centre and counts, while one at the
        // corner (0, 0) is about 22.6 away and does not.
        return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= width() / 2.0;
    }
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
        QColor fill = TD::Colors::cardFill(scheme);
        // Scales the fill's own alpha instead of replacing it, so a translucent card colour never
        // gets more opaque than intended. The outline and arrow are drawn at any hover state.
        fill.setAlphaF(fill.alphaF() * m_fill);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        SymbolImage::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), u"arrow.left",
                           TD::Colors::tertiary(scheme));
    }

private:
    // Starts from the current fill, so reversing midway does not jump: leaving at 0.6 fades from
    // 0.6 to 0.
    void fadeTo(double target) {
        m_hover.stop();
        m_hover.setStartValue(m_fill);
        m_hover.setEndValue(target);
        m_hover.start();
    }
    QVariantAnimation m_hover;
    double m_fill = 0;
};

} // namespace

OnboardingStepContainer::OnboardingStepContainer(const std::function<void()>& onBack, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    // The bottom band stays free for the page dots: long content scrolls above it, never under the dots.
    outer->setContentsMargins(0, 0, 0, static_cast<int>(TD::Metrics::pageIndicatorArea));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the page at least as large as the view, which gives the stretches below room to centre
    // short content.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long content scrolls under the wheel and the keys, without a scroll bar.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll);

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(40, 0, 40, 0);
    auto* column = new QWidget(page);
    // With margins of 40 on both sides, the column reaches its 480 cap once the view is 560 wide.
    column->setMaximumWidth(480);
    centring->addWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // This stretch and its twin below share the spare height equally and shrink to nothing when
    // the content is taller than the view.
    stack->addStretch();
    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    stack->addLayout(m_content);
    stack->addStretch();
    scroll->setWidget(page);

    // An empty onBack means no button at all, which is why resizeEvent checks m_back.
    if (onBack) {
        auto* back = new BackButton(this);
        connect(back, &QAbstractButton::clicked, this, [onBack] { onBack(); });
        m_back = back;
    }
}

void OnboardingStepContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_back) {
        // Keeps the button 24 from the left, with its lower edge 28 above the band reserved for
        // the dots.
        m_back->move(24, height() - static_cast<int>(TD::Metrics::pageIndicatorArea) - 28 - m_back->height());
        // The button overlaps the scroll area, so it has to stay on top to be seen and clicked.
        m_back->raise();
    }
}
