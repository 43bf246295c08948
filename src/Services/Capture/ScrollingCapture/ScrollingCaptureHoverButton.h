#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <functional>

// Every button of the scrolling-capture chrome: a symbol and/or a text, with a rounded hover
// background that shows only while enabled and under the pointer or pressed. It never dims a
// disabled label: the owner decides the label's colours.
class ScrollingCaptureHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    ScrollingCaptureHoverButton(double cornerRadius, ColorScheme scheme, QWidget* parent = nullptr);

    QString symbol;
    double symbolSize = 15;
    QColor symbolColor;
    QFont textFont;
    QColor textColor;
    double horizontalPadding = 0;
    double spacing = 6;
    double fixedHeight = 40;
    double fixedWidth = 0; // 0: as wide as the content
    double opacity = 1;
    std::function<void(bool)> onHoverChange;

    bool isHovering() const { return m_hovering; }
    bool showsHoverBackground() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double m_cornerRadius;
    ColorScheme m_scheme;
    bool m_hovering = false;
};
