/*
 * Paints a symbol centred on a rounded square whose side, radius and colour scheme are fixed at
 * construction; each repaint looks the colours up again for that stored scheme.
 */
#include "OnboardingSymbolTile.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QPainter>

OnboardingSymbolTile::OnboardingSymbolTile(QString symbol, ColorScheme scheme, int side, double radius,
                                           double symbolSide, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_scheme(scheme), m_radius(radius),
      m_symbolSide(symbolSide) {
    setFixedSize(side, side);
}

void OnboardingSymbolTile::paintEvent(QPaintEvent*) {
    using TolvDesignSystem::ColorToken;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TolvDesignSystem::color(ColorToken::secondaryButtonFill, m_scheme));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The widget is fixed to a square, so one inset serves both axes: a tile of 44 with a symbol
    // of 24 gets (44 - 24) / 2 = 10 on each side.
    const double inset = (width() - m_symbolSide) / 2;
    SymbolImage::paint(p, QRectF(inset, inset, m_symbolSide, m_symbolSide), m_symbol,
                       TolvDesignSystem::color(ColorToken::primary, m_scheme));
}
