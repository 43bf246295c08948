#pragma once

#include "Features/QuickAccess/Models/QuickAccessCardTransition.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

// A card's picture while it enters or leaves the column: drawn with the transition's opacity,
// scale about its bottom centre and sideways offset, over the slot the card holds in the column.
class QuickAccessCardTransitionView : public QWidget {
    Q_OBJECT
public:
    QuickAccessCardTransitionView(const QPixmap& card, QWidget* parent);

    // Where the card's resting frame lies inside this view, which may be wider for a slide.
    void setCardFrame(const QRect& frame);
    void setAppearance(const QuickAccessCardTransition::Appearance& appearance);
    const QuickAccessCardTransition::Appearance& appearance() const { return m_appearance; }
    // Called when the pointer comes onto the picture or presses it; while unset the picture lets
    // the pointer through to what lies under it.
    void setOnPointer(std::function<void()> onPointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap m_card;
    QRect m_frame;
    QuickAccessCardTransition::Appearance m_appearance;
    std::function<void()> m_onPointer;
};
