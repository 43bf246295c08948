#pragma once

#include <QAbstractButton>

// A rounded button with a short title, shown verbatim: the card's revealed centre actions.
class QuickAccessTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuickAccessTextButton(const QString& label, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QColor buttonBackgroundColor() const;
    // How the card shows the button while revealing it or while it cannot be pressed: the whole
    // button at `opacity`, scaled about its centre. Clicks keep the button's own bounds.
    void setPresentation(double opacity, double scale);
    double presentationOpacity() const { return m_presentationOpacity; }
    double presentationScale() const { return m_presentationScale; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovering = false;
    double m_presentationOpacity = 1;
    double m_presentationScale = 1;
};
