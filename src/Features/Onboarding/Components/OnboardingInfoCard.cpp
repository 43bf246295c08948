/*
 * Lays out the labels and the optional control with Qt layouts, but paints the background, border
 * and symbol by hand. The two halves share fixed numbers: the constructor's left margin keeps free
 * the strip where paintEvent draws the symbol, so both must change together.
 */
#include "OnboardingInfoCard.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"
#include "ToneLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

OnboardingInfoCard::OnboardingInfoCard(QString icon, const QString& title, const QString& caption,
                                       QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)) {
    auto* row = new QHBoxLayout(this);
    // 14 of padding, a 24-wide symbol column and a gap of 12 put the texts at x = 50.
    row->setContentsMargins(14 + 24 + 12, 10, 14, 10);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel =
        new ToneLabel(title, TD::Typography::systemFont(13, QFont::Medium), TD::Colors::primary, this);
    auto* captionLabel = new ToneLabel(caption, TD::Typography::systemFont(12), TD::Colors::tertiary, this);
    captionLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(captionLabel);
    row->addLayout(texts, 1);
    // Without a control the texts take the full width; with one, their stretch of 1 pushes it to
    // the trailing edge.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void OnboardingInfoCard::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = TD::currentScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the 1-wide border inside the widget instead of clipping its outer
    // half.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(card, TD::Colors::cardFill(scheme));
    p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
    p.drawPath(card);
    // The symbol sits centred in a 24-point column at the leading edge.
    const QRectF symbol(14 + 5, height() / 2.0 - 7, 14, 14);
    SymbolImage::paint(p, symbol, m_icon, TD::Colors::tertiary(scheme));
}
