#pragma once

#include <QAbstractButton>

// A rounded button with a short title, shown verbatim: the card's revealed centre actions.
class QuickAccessTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuickAccessTextButton(const QString& label, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QColor buttonBackgroundColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};
