#pragma once

#include <QWidget>

// A symbol centred on a rounded square of the secondary button fill: the rows' leading tiles.
class SymbolTile : public QWidget {
public:
    SymbolTile(QString symbol, int side, double radius, double glyph, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_radius;
    double m_glyph;
};
