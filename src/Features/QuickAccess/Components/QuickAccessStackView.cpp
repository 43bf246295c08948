/*
 * Keeps a column of cards in step with the host's items, newest on top and pressed against the
 * bottom edge. rebuild compares the items with the cards held by id, then reuses, creates or drops
 * cards. While the view is visible, a card that comes or goes is replaced by a picture of itself,
 * recorded in m_running. step moves these pictures on, closes the gaps of removed cards and ends
 * finished runs; a timer calls it only while something is running.
 */
#include "QuickAccessStackView.h"

#include "Features/QuickAccess/Models/QuickAccessCardEnvironment.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "QuickAccessCardTransitionView.h"
#include "QuickAccessCardView.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

QuickAccessStackView::QuickAccessStackView(QuickAccessCardHost& host, QWidget* parent)
    : QWidget(parent), m_host(&host) {
    auto* outer = new QVBoxLayout(this);
    const int padding = int(QuickAccessLayout::containerPadding);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(0);
    m_column = new QVBoxLayout;
    m_column->setSpacing(int(QuickAccessLayout::cardSpacing));
    m_column->setContentsMargins(0, 0, 0, 0);
    // This spacer stays at index 0, and cards() relies on that by starting at 1.
    m_column->addStretch(1); // the spacer that holds the column against the bottom edge
    outer->addLayout(m_column);
    m_tick.setInterval(1000 / 120);
    // Time comes from the clock, not from a count of ticks, so a late tick moves the pictures by
    // the time that really passed. The interval comes out as 8 ms, since the division is in
    // integers.
    connect(&m_tick, &QTimer::timeout, this, [this] { step(double(m_clock.restart()) / 1000); });
    connect(&host, &QuickAccessCardHost::itemsChanged, this, &QuickAccessStackView::rebuild);
    connect(&host, &QuickAccessCardHost::layoutSettingsChanged, this, &QuickAccessStackView::rebuild);
    rebuild();
}

QList<QuickAccessCardView*> QuickAccessStackView::cards() const {
    QList<QuickAccessCardView*> result;
    for (int i = 1; i < m_column->count(); ++i)
        if (auto* card = qobject_cast<QuickAccessCardView*>(m_column->itemAt(i)->widget()))
            result << card;
    return result;
}

QList<QuickAccessCardTransitionView*> QuickAccessStackView::transitionViews() const {
    QList<QuickAccessCardTransitionView*> views;
    for (const Running& r : m_running)
        if (r.picture)
            views << r.picture.data();
    return views;
}

void QuickAccessStackView::setOpaqueChrome(bool opaque) {
    // Kept as well as passed on, because rebuild gives it to the cards it makes later.
    m_opaqueChrome = opaque;
    for (QuickAccessCardView* card : std::as_const(m_cards))
        card->setOpaqueChrome(opaque);
}

// Read once as a transition begins and kept with it, so a change of style or side does not bend
// one under way. An unset reduceMotion function counts as false.
QuickAccessCardTransition QuickAccessStackView::currentTransition() const {
    const bool reduceMotion =
        m_host->cardEnvironment().reduceMotion && m_host->cardEnvironment().reduceMotion();
    return QuickAccessCardTransition::forStyle(m_host->animationStyle(), m_host->position(), reduceMotion);
}

void QuickAccessStackView::rebuild() {
    if (!m_host)
        return;
    QList<QuickAccessItem> visible;
    for (const QuickAccessItem& item : m_host->items())
        if (!(item.isWindowOpen && m_host->hideCardWhenWindowOpen()))
            visible << item;
    // The first cards of a new panel come in with the panel itself.
    const bool animates = isVisible();

    QHash<QUuid, QuickAccessCardView*> kept;
    QSet<QuickAccessCardView*> added;
    for (const QuickAccessItem& item : visible) {
        // take removes the entry, so after this loop m_cards holds only the cards whose items are
        // gone.
        QuickAccessCardView* card = m_cards.take(item.id);
        if (!card) {
            card = new QuickAccessCardView(item, *m_host, this);
            card->setOpaqueChrome(m_opaqueChrome);
            added.insert(card);
        } else {
            card->setItem(item);
        }
        card->setScale(m_host->overlayScale());
        kept.insert(item.id, card);
    }
    for (QuickAccessCardView* gone : std::as_const(m_cards)) {
        // A card still hidden behind its incoming picture is not visible, so it is dropped at once
        // without a second transition.
        if (animates && gone->isVisible()) {
            beginRemoval(gone);
            continue;
        }
        m_column->removeWidget(gone);
        // Deleted later, so that a handler of this card that led here can still return into it.
        gone->deleteLater();
    }
    m_cards = kept;

    // The cards that stay keep their places unless their order changed; then they are laid out
    // again, newest first, under the spacer.
    QList<QuickAccessCardView*> current, wanted;
    for (QuickAccessCardView* card : cards())
        if (!added.contains(card))
            current << card;
    for (const QuickAccessItem& item : visible)
        if (!added.contains(kept.value(item.id)))
            wanted << kept.value(item.id);
    // Both lists hold the same cards, as those gone have left the column and the new ones are not
    // yet in it. A difference can therefore only be one of order.
    if (current != wanted) {
        for (QuickAccessCardView* card : std::as_const(wanted))
            m_column->removeWidget(card);
        for (QuickAccessCardView* card : std::as_const(wanted))
            m_column->addWidget(card, 0, Qt::AlignHCenter);
    }
    // A new card goes right above the next older one.
    QuickAccessCardView* older = nullptr;
    // Runs from oldest to newest, so the card below is already in place. With B standing and C and
    // D new, C goes in at B's index and D then at C's, which gives D, C, B. The oldest card has
    // none below it and goes to the end.
    for (qsizetype i = visible.size() - 1; i >= 0; --i) {
        QuickAccessCardView* card = kept.value(visible[i].id);
        if (added.contains(card)) {
            const int at = older ? m_column->indexOf(older) : m_column->count();
            m_column->insertWidget(at, card, 0, Qt::AlignHCenter);
            card->show();
            if (animates)
                beginInsertion(card);
        } else if (std::none_of(m_running.begin(), m_running.end(),
                                [card](const Running& r) { return !r.removal && r.slot == card; })) {
            card->show();
        }
        older = card;
    }
}

void QuickAccessStackView::beginInsertion(QuickAccessCardView* card) {
    // Lays the column out now, so that the card has its real size before its picture is taken and
    // its height is read.
    layout()->activate();
    QSizePolicy policy = card->sizePolicy();
    policy.setRetainSizeWhenHidden(true); // the card's place is taken while its picture comes in
    card->setSizePolicy(policy);
    Running running{new QuickAccessCardTransitionView(card->grab(), this),
                    card,
                    currentTransition(),
                    false,
                    double(card->height()),
                    0};
    card->hide();
    running.picture->show();
    running.picture->raise();
    place(running);
    m_running.push_back(running);
    // Passing no time gives the picture its first look before it is painted, and starts the timer
    // if it is idle.
    step(0);
}

void QuickAccessStackView::beginRemoval(QuickAccessCardView* card) {
    layout()->activate();
    // A space of the card's size stays in the column and closes up on the spring.
    auto* slot = new QWidget(this);
    slot->setFixedSize(card->size());
    // The space goes in while the card is still in the column, because its index cannot be found
    // afterwards.
    m_column->insertWidget(m_column->indexOf(card), slot, 0, Qt::AlignHCenter);
    Running running{new QuickAccessCardTransitionView(card->grab(), this),
                    slot,
                    currentTransition(),
                    true,
                    double(card->height()),
                    0};
    m_column->removeWidget(card);
    card->hide();
    card->deleteLater();
    running.picture->show();
    running.picture->lower(); // the cards that stay pass over it
    place(running);
    m_running.push_back(running);
    step(0);
}

// Puts the picture level with its slot. With a view 300 wide and a slot 200 wide at x = 50, the
// picture spans 0 to 300 and the card is drawn in it from 50 to 250. The height is the one stored
// at the start, since the slot of a leaving card shrinks.
void QuickAccessStackView::place(Running& running) {
    if (!running.slot || !running.picture)
        return;
    const QRect slot = running.slot->geometry();
    // As wide as the column, so a slide shows until it leaves the panel's side.
    running.picture->setGeometry(0, slot.y(), width(), int(running.cardHeight));
    running.picture->setCardFrame(QRect(slot.x(), 0, slot.width(), int(running.cardHeight)));
}

// Moves the transitions on by a given time, without waiting for the timer.
void QuickAccessStackView::advanceTransitions(double seconds) {
    step(seconds);
}

void QuickAccessStackView::step(double seconds) {
    const double travel = QuickAccessLayout::scaledCardWidth(m_host ? m_host->overlayScale() : 1) +
                          QuickAccessLayout::containerPadding;
    for (Running& r : m_running) {
        r.elapsed += seconds;
        if (r.removal && r.slot) {
            // Clamped so that progress past 1 cannot ask for a negative height. A card 120 high at
            // 0.25 leaves a space of 90.
            const double closed = std::clamp(QuickAccessCardTransition::columnProgress(r.elapsed), 0.0, 1.0);
            r.slot->setFixedHeight(std::max(0, int(std::lround(r.cardHeight * (1 - closed)))));
        }
        // Placed again on each step, since a gap that closes elsewhere in the column moves the
        // other slots too.
        place(r);
        if (r.picture)
            r.picture->setAppearance(r.removal ? r.transition.removal(r.elapsed, travel)
                                               : r.transition.insertion(r.elapsed, travel));
    }
    std::erase_if(m_running, [this](Running& r) {
        const bool done = r.removal ? QuickAccessCardTransition::isRemovalDone(r.elapsed)
                                    : QuickAccessCardTransition::isInsertionDone(r.elapsed);
        // A run also ends early when its slot or picture is gone, as there is nothing left to
        // move.
        if (!done && r.slot && r.picture)
            return false;
        if (r.picture) {
            r.picture->hide(); // at once: the next press goes to the card beneath
            r.picture->deleteLater();
        }
        if (r.removal && r.slot) {
            m_column->removeWidget(r.slot);
            r.slot->deleteLater();
        } else if (r.slot) {
            r.slot->show();
        }
        return true;
    });
    if (m_running.empty()) {
        m_tick.stop();
    } else if (!m_tick.isActive()) {
        // The clock starts with the timer, so the first tick does not count the idle time before
        // it. If the timer already runs, the clock is left alone and the time since the last tick
        // is not lost.
        m_clock.start();
        m_tick.start();
    }
}
