/*
 * Builds the looks of two kinds of chip from the current platform colours and makes the buttons
 * that wear them. A look is a plain value fixed for one selected state, so the caller builds a new
 * one and sets it when the selection changes.
 */
#include "VideoInspectorChip.h"

#include "Shared/Styles/DesignTokens.h"

namespace VideoInspectorChip {

QColor faint(double opacity) {
    return withOpacity(PlatformColors::primary(), opacity);
}

// Selection changes the fill and border colours alone; the border stays 1 wide and turns
// transparent when unselected.
SidebarPillButton::Look choiceLook(bool selected, const QString& symbol) {
    const QColor accent = PlatformColors::accent();
    SidebarPillButton::Look look;
    look.fill = selected ? withOpacity(accent, 0.22) : faint(0.08);
    look.border = selected ? withOpacity(accent, 0.36) : QColor(Qt::transparent);
    look.borderWidth = 1;
    look.text = PlatformColors::primary();
    look.font = Typography::systemFont(11, QFont::Medium);
    look.leadingSymbol = symbol;
    look.symbolSide = 11;
    look.symbolSpacing = 6;
    look.cornerRadius = 8;
    look.horizontalPadding = 12;
    look.verticalPadding = 7;
    look.centred = true;
    return look;
}

// Unlike choiceLook(), a selected ratio also takes the accent as its text colour.
SidebarPillButton::Look ratioLook(bool selected) {
    const QColor accent = PlatformColors::accent();
    SidebarPillButton::Look look;
    look.fill = selected ? withOpacity(accent, 0.18) : faint(0.06);
    look.border = selected ? withOpacity(accent, 0.32) : faint(0.08);
    look.borderWidth = 1;
    look.text = selected ? accent : PlatformColors::primary();
    look.font = Typography::systemFont(10, QFont::Medium);
    look.cornerRadius = 8;
    look.horizontalPadding = 8;
    look.verticalPadding = 6;
    look.minimumWidth = 44;
    look.centred = true;
    return look;
}

SidebarPillButton* make(const QString& text, SidebarPillButton::Look look, QWidget* parent) {
    auto* button = new SidebarPillButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setLook(std::move(look));
    // Keeps a layout from stretching the chip past its size hint.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace VideoInspectorChip
