#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>

// A plain button of the overlay's bars that knows when the pointer is over it, with the shared
// background: selected, else hovered (when enabled), else clear.
class InlineAreaHoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit InlineAreaHoverButton(ColorScheme scheme, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor backgroundColor() const;
    ColorScheme colorScheme() const { return m_scheme; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;
    virtual void hoverChanged(bool) {}

private:
    ColorScheme m_scheme;
    bool m_hovering = false;
    bool m_selected = false;
};
