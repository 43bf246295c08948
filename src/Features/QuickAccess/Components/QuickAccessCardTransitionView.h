#pragma once

#include "Features/QuickAccess/Models/QuickAccessCardTransition.h"

#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_card;
    QRect m_frame;
    QuickAccessCardTransition::Appearance m_appearance;
};
