#include "OnboardingStepContainer.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using TolvDesignSystem::ColorToken;

namespace {

class BackButton : public QAbstractButton {
public:
    BackButton(ColorScheme scheme, QWidget* parent) : QAbstractButton(parent), m_scheme(scheme) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(QStringLiteral("Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(TolvDesignSystem::color(ColorToken::cardStroke, m_scheme), 1));
        p.setBrush(underMouse() ? TolvDesignSystem::color(ColorToken::cardFill, m_scheme)
                                : QColor(Qt::transparent));
        p.drawEllipse(circle);
        SymbolImage::paint(p, QRectF(9, 9, 14, 14), QStringLiteral("arrow.left"),
                           TolvDesignSystem::color(ColorToken::tertiary, m_scheme));
    }
    bool hitButton(const QPoint& pos) const override {
        return QLineF(pos, rect().center()).length() <= width() / 2.0;
    }

private:
    ColorScheme m_scheme;
};

} // namespace

OnboardingStepContainer::OnboardingStepContainer(QWidget* content, std::function<void()> onBack,
                                                 ColorScheme scheme, QWidget* parent)
    : QWidget(parent) {
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolls without indicators
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    page->setObjectName(QStringLiteral("onboardingScrollPage"));
    auto* rows = new QVBoxLayout(page);
    const int band = static_cast<int>(TolvDesignSystem::Metrics::pageIndicatorArea);
    rows->setContentsMargins(40, 0, 40, band);
    rows->addStretch();
    auto* centred = new QHBoxLayout;
    m_column = content;
    m_column->setParent(page);
    m_column->setMaximumWidth(maximumContentWidth);
    centred->addStretch();
    centred->addWidget(m_column, 100);
    centred->addStretch();
    rows->addLayout(centred);
    rows->addStretch();
    m_scroll->setWidget(page);
    if (onBack) {
        m_back = new BackButton(scheme, this);
        connect(m_back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    }
}

void OnboardingStepContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    if (m_back) {
        const int band = static_cast<int>(TolvDesignSystem::Metrics::pageIndicatorArea);
        m_back->move(24, height() - band - 28 - m_back->height());
        m_back->raise();
    }
}
