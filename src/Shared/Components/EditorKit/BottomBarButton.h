#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

// The icon button of the editor's bottom bar and crop row: a symbol in a 28 × 28 point square on
// a rounded fill. By default the symbol is primary and the fill shows only while hovered; toggles
// set their own colours per state.
class BottomBarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 28;
    static constexpr double cornerRadius = 6;

    BottomBarButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    QString icon() const { return m_icon; }
    void setTooltipText(const QString& tooltip);
    // Symbol colour; primary when unset.
    void setSymbolColor(std::optional<QColor> color);
    // The fill at rest; none when unset (the hover fill still shows).
    void setRestingFill(std::optional<QColor> color);
    void setSymbolFontSize(double size);
    // The whole drawing, for dimmed buttons.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    QColor symbolColor() const;
    QColor fillColor() const;
    bool isHovering() const { return m_isHovering; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    std::optional<QColor> m_symbolColor;
    std::optional<QColor> m_restingFill;
    double m_symbolFontSize = 14;
    double m_opacity = 1;
    bool m_isHovering = false;
};
