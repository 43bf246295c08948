#pragma once

#include <QAbstractButton>

// A small round button with one symbol: the card's corner actions. A click shows a pressed look
// for 0.1 s; every click schedules its own release.
class QuickAccessIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 20;

    QuickAccessIconButton(const QString& icon, const QString& helpText = {}, QWidget* parent = nullptr);

    const QString& icon() const { return m_icon; }
    void setIcon(const QString& icon);
    bool isHovering() const { return m_hovering; }
    bool isPressedLook() const { return m_pressed; }
    QColor buttonBackgroundColor() const;
    // How the card shows the button while revealing it or while it cannot be pressed: the whole
    // button at `opacity`, scaled about its centre. Clicks keep the button's own bounds.
    void setPresentation(double opacity, double scale);
    double presentationOpacity() const { return m_presentationOpacity; }
    double presentationScale() const { return m_presentationScale; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_icon;
    bool m_hovering = false;
    double m_presentationOpacity = 1;
    double m_presentationScale = 1;
    bool m_pressed = false;
};
