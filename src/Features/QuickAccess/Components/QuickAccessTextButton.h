#pragma once

#include "QuickAccessCardButton.h"

// A rounded button with a short title, shown verbatim: the card's revealed centre actions.
class QuickAccessTextButton : public QuickAccessCardButton {
    Q_OBJECT
public:
    explicit QuickAccessTextButton(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    QColor fill(bool hovering) const override;
    QColor disabledFill() const override;
    void paintEvent(QPaintEvent* event) override;
};
