#include "OnboardingStepContainer.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Onboarding.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

namespace {

// A 32-point circle with the left arrow; filled while the pointer is over it.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(32, 32);
        setAccessibleName(L10n::Onboarding::back());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
        p.setBrush(underMouse() ? TD::Colors::cardFill(scheme) : QColor(Qt::transparent));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        SymbolImage::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), u"arrow.left",
                           TD::Colors::tertiary(scheme));
    }
};

} // namespace

OnboardingStepContainer::OnboardingStepContainer(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long content scrolls under the wheel and the keys, without a scroll bar.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll);

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    // The bottom band stays free for the page dots.
    centring->setContentsMargins(40, 0, 40, static_cast<int>(TD::Metrics::pageIndicatorArea));
    auto* column = new QWidget(page);
    column->setMaximumWidth(480);
    centring->addWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addStretch();
    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    stack->addLayout(m_content);
    stack->addStretch();
    scroll->setWidget(page);

    if (onBack) {
        auto* back = new BackButton(this);
        connect(back, &QAbstractButton::clicked, this, [onBack] { onBack(); });
        m_back = back;
    }
}

void OnboardingStepContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_back) {
        m_back->move(24, height() - static_cast<int>(TD::Metrics::pageIndicatorArea) - 28 - m_back->height());
        m_back->raise();
    }
}
