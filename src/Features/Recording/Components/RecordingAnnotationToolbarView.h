#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <optional>

class QBoxLayout;
class QMenu;
class QToolButton;
class RecordingAnnotationState;

enum class AnnotationToolbarDirection { horizontal, vertical };

// A 28-point square symbol button of the drawing popover: the tools and the clear button.
class AnnotationToolbarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 28;
    AnnotationToolbarIconButton(const QString& systemName, ColorScheme scheme, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemName;
    ColorScheme m_scheme;
    bool m_selected = false;
    bool m_hovered = false;
    QVariantAnimation m_hover; // 0 → 1 as the pointer comes in
};

// The drawing popover's content: the tools, colours, widths, the clear button and the clear-mode
// menu of the selected tool. Everything writes straight into the shared state and redraws from it.
class RecordingAnnotationToolbarView : public QWidget {
    Q_OBJECT
public:
    static inline const std::array<QColor, 5> colorPresets{QColor(255, 59, 48), QColor(0, 122, 255),
                                                           QColor(52, 199, 89), QColor(255, 204, 0),
                                                           QColor(255, 255, 255)};
    static constexpr std::array<double, 3> widthPresets{2, 4, 8};

    RecordingAnnotationToolbarView(RecordingAnnotationState& state, AnnotationToolbarDirection direction,
                                   ColorScheme scheme, QWidget* parent = nullptr);

    AnnotationToolbarIconButton* toolButton(AnnotationToolType tool) const;
    QAbstractButton* colorButton(int index) const { return m_colors[index]; }
    QAbstractButton* widthButton(int index) const { return m_widths[index]; }
    AnnotationToolbarIconButton* clearButton() const { return m_clear; }
    QToolButton* clearModeButton() const { return m_clearMode; }
    // The menu as it is opened now, for the selected tool.
    QMenu* clearModeMenu() const { return m_menu; }
    // The upper-case key of the tool, when its shortcut is on.
    std::optional<QString> shortcutLabel(AnnotationToolType tool) const;
    // 0 without badges, 1 with them fully shown.
    double badgeProgress() const { return m_badgeProgress; }

protected:
    bool event(QEvent* event) override;

private:
    class BadgeLayer;
    void refresh();
    void refreshShortcuts();
    void fillClearModeMenu();

    RecordingAnnotationState& m_state;
    AnnotationToolbarDirection m_direction;
    ColorScheme m_scheme;
    std::array<AnnotationToolbarIconButton*, 7> m_tools{};
    std::array<QAbstractButton*, 5> m_colors{};
    std::array<QAbstractButton*, 3> m_widths{};
    AnnotationToolbarIconButton* m_clear = nullptr;
    QToolButton* m_clearMode = nullptr;
    QMenu* m_menu = nullptr;
    BadgeLayer* m_badges = nullptr;
    QVariantAnimation m_badgeAnimation;
    double m_badgeProgress = 0;
    bool m_badgesShown = false;
};
