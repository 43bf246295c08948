#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

// A symbol on a rounded square of the secondary button fill: the tiles of the permission rows
// and of the feature rows.
class OnboardingSymbolTile : public QWidget {
public:
    OnboardingSymbolTile(QString symbol, ColorScheme scheme, int side, double radius, double symbolSide,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    ColorScheme m_scheme;
    double m_radius;
    double m_symbolSide;
};
