#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>

// The pill-shaped text button of the result panels: 28 points high, as wide as its title.
class CaptureOutputButton : public QAbstractButton {
    Q_OBJECT
public:
    CaptureOutputButton(const QString& title, bool isPrimary, ColorScheme scheme, QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    bool isHovered() const { return m_hovered; }
    // The panel's default action: Return clicks it.
    bool isDefaultAction() const { return m_defaultAction; }
    void setDefaultAction(bool on) { m_defaultAction = on; }

    QColor fillColor() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_primary;
    ColorScheme m_scheme;
    bool m_hovered = false;
    bool m_defaultAction = false;
};
