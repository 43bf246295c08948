/*
 * Shows one ratio choice as a pill whose look depends on three things: selection, orientation and
 * hover. Each change of these first stores the new state and then runs applyLook(), which rebuilds
 * the label and the whole look from the members, so no part of an earlier state is left behind.
 */
#include "AspectRatioOptionButton.h"

#include "Shared/Styles/DesignTokens.h"

AspectRatioOptionButton::AspectRatioOptionButton(AspectRatioOption option, bool isSelected,
                                                 AspectRatioOrientation orientation, QWidget* parent)
    : SidebarPillButton(parent), m_option(option), m_isSelected(isSelected), m_orientation(orientation) {
    setAttribute(Qt::WA_Hover);
    applyLook();
}

void AspectRatioOptionButton::set(bool isSelected, AspectRatioOrientation orientation) {
    m_isSelected = isSelected;
    m_orientation = orientation;
    applyLook();
}

void AspectRatioOptionButton::enterEvent(QEnterEvent* event) {
    SidebarPillButton::enterEvent(event);
    m_hovering = true;
    applyLook();
}

void AspectRatioOptionButton::leaveEvent(QEvent* event) {
    SidebarPillButton::leaveEvent(event);
    m_hovering = false;
    applyLook();
}

// Selection wins over hover: a selected pill keeps its selected fill under the pointer. The border
// width is the same in both states, and only its colour turns transparent when the pill is not
// selected.
void AspectRatioOptionButton::applyLook() {
    setText(effectiveDisplayName(m_option, m_orientation));
    setAccessibleName(text());
    Look look;
    look.fill = m_isSelected ? SidebarColors::itemSelected()
                : m_hovering ? SidebarColors::itemHover()
                             : SidebarColors::itemDefault();
    look.border = m_isSelected ? PlatformColors::accent() : QColor(Qt::transparent);
    look.borderWidth = Size::strokeSelected;
    look.text = m_isSelected ? PlatformColors::accent() : SidebarColors::labelPrimary();
    QFont font = Typography::labelSmall();
    font.setWeight(m_isSelected ? QFont::DemiBold : QFont::Medium);
    look.font = font;
    look.centred = true;
    // Three to a row in the video editor's 240-point column, a scroll bar beside them: the label
    // needs the room more than the margins do.
    look.horizontalPadding = 4;
    look.minimumHeight = 30;
    setLook(look);
}

// Measures by building a real button for each pair of option and orientation, so the result
// follows the font and margins of applyLook(). The probes are selected because that gives them the
// heavier DemiBold label. Nothing is cached, so each call builds them all again.
int AspectRatioOptionButton::widestLabelWidth() {
    int widest = 0;
    for (AspectRatioOption option : EnumCases<AspectRatioOption>::all) {
        for (AspectRatioOrientation orientation : EnumCases<AspectRatioOrientation>::all) {
            const AspectRatioOptionButton probe(option, true, orientation);
            // A pixel each side for the outline.
            widest = std::max(widest, probe.sizeHint().width() + 2);
        }
    }
    return widest;
}
