/*
 * Paints a symbol centred on a rounded square, looking up the scheme's colours at each paint
 * rather than storing them.
 */
#include "SymbolTile.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QPainter>

SymbolTile::SymbolTile(QString symbol, int side, double radius, double glyph, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_radius(radius), m_glyph(glyph) {
    setFixedSize(side, side);
}

void SymbolTile::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = TolvDesignSystem::currentScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TolvDesignSystem::Colors::secondaryButtonFill(scheme));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The same inset on all four edges works because the tile is square: a side of 32 with a glyph
    // of 18 gives 7.
    const double inset = (width() - m_glyph) / 2.0;
    SymbolImage::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_symbol,
                       TolvDesignSystem::Colors::primary(scheme));
}
