#pragma once

#include "Shared/Models/AspectRatioOption.h"
#include "SidebarPillButton.h"

// One canvas-ratio choice of the sidebars: the option's name in the given orientation on a rounded
// fill, accent and bold while selected, tinted while the pointer is over it.
class AspectRatioOptionButton : public SidebarPillButton {
    Q_OBJECT
public:
    AspectRatioOptionButton(AspectRatioOption option, bool isSelected, AspectRatioOrientation orientation,
                            QWidget* parent = nullptr);

    AspectRatioOption option() const { return m_option; }
    bool isSelected() const { return m_isSelected; }
    AspectRatioOrientation orientation() const { return m_orientation; }
    void set(bool isSelected, AspectRatioOrientation orientation);

    // The width the widest label needs in either orientation, selected (bold) included.
    static int widestLabelWidth();

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void applyLook();

    AspectRatioOption m_option;
    bool m_isSelected;
    AspectRatioOrientation m_orientation;
    bool m_hovering = false;
};
