#pragma once

#include "QuickAccessCardButton.h"

// A small round button with one symbol: the card's corner actions. A click shows a pressed look
// for 0.1 s; every click schedules its own release.
class QuickAccessIconButton : public QuickAccessCardButton {
    Q_OBJECT
public:
    static constexpr int side = 20;

    QuickAccessIconButton(const QString& icon, const QString& helpText = {}, QWidget* parent = nullptr);

    const QString& icon() const { return m_icon; }
    void setIcon(const QString& icon);
    bool isPressedLook() const { return m_pressed; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    QColor fill(bool hovering) const override;
    QColor disabledFill() const override;
    std::optional<QColor> overridingFill() const override;
    void hoverChanged(bool hovering) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_icon;
    bool m_pressed = false;
};
