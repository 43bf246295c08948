#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

// The icon button of the annotation and video editor toolbars: a symbol in a 28 x 28 point
// rounded square, tinted while selected (an active tool), lightly filled while hovered, with an
// optional small badge symbol at its top-right corner while selected. Callers add their own
// tooltip and shortcut.
class ToolbarButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Configuration {
        QString icon{};                        // symbol shown when not selected
        std::optional<QString> selectedIcon{}; // symbol while selected; else `icon`
        bool isSelected = false;
        std::optional<QColor> highlightColor{};          // tint of the selected state; absent: primary
        std::optional<QColor> selectedForegroundColor{}; // symbol colour while selected; else highlight
        std::optional<QString> selectedBadgeIcon{};      // badge symbol while selected
        std::function<void()> action{};                  // runs on click
        double opacity = 1;                              // the whole drawing; dimmed buttons use less
    };

    static constexpr double kSide = 28;
    static constexpr double kCornerRadius = 6;
    static constexpr double kSymbolFontSize = 14;
    static constexpr double kBadgeSide = 12;
    static constexpr double kBadgeFontSize = 7;
    static constexpr double kBadgeOffset = 3; // right and up, past the corner

    explicit ToolbarButton(Configuration configuration, QWidget* parent = nullptr);

    const Configuration& configuration() const { return m_configuration; }
    void setConfiguration(Configuration configuration);
    void setSelected(bool selected);

    bool isHovering() const { return m_isHovering; }

    // The look for the current fields and hover state.
    QString displayedSymbol() const;
    QColor symbolColor() const;
    QColor backgroundColor() const; // transparent when nothing is filled
    bool showsBadge() const;
    QColor resolvedHighlightColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);

    Configuration m_configuration;
    bool m_isHovering = false;
};
