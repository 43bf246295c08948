#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

// A 1 × 16 line between groups of the toolbar and the properties bar, 4 points free on each side.
class InlineAreaToolbarDivider : public QWidget {
public:
    explicit InlineAreaToolbarDivider(ColorScheme scheme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorScheme m_scheme;
};
