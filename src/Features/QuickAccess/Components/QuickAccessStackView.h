#pragma once

#include "Features/QuickAccess/Models/QuickAccessCardTransition.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <vector>

class QuickAccessCardHost;
class QuickAccessCardTransitionView;
class QuickAccessCardView;
class QVBoxLayout;

// The content of the panel: the column of cards, newest on top, resting on the panel's bottom
// edge whatever its corner. Cards whose window is open are left out while the stack says so.
// Once the column is shown, a card enters and leaves with the transition of the animation style,
// corner and reduce motion; the column closes up behind a leaving card on its spring.
class QuickAccessStackView : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessStackView(QuickAccessCardHost& host, QWidget* parent = nullptr);

    QList<QuickAccessCardView*> cards() const;
    void setOpaqueChrome(bool opaque);
    // The pictures of the cards entering or leaving now.
    QList<QuickAccessCardTransitionView*> transitionViews() const;
    // Moves every running transition `seconds` on (tests; the timer does it otherwise).
    void advanceTransitions(double seconds);

private:
    struct Running {
        QPointer<QuickAccessCardTransitionView> picture;
        QPointer<QWidget> slot; // the entering card, or the space a leaving card keeps
        QuickAccessCardTransition transition;
        bool removal = false;
        double cardHeight = 0;
        double elapsed = 0;
    };

    void rebuild();
    QuickAccessCardTransition currentTransition() const;
    void beginInsertion(QuickAccessCardView* card);
    void beginRemoval(QuickAccessCardView* card);
    void step(double seconds);
    void place(Running& running);

    QPointer<QuickAccessCardHost> m_host;
    QVBoxLayout* m_column = nullptr;
    QHash<QUuid, QuickAccessCardView*> m_cards;
    bool m_opaqueChrome = false;
    bool m_animates = false; // the first cards of a new panel come with the panel
    std::vector<Running> m_running;
    QTimer m_tick;
    QElapsedTimer m_clock;
};
